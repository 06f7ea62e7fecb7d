#pragma once

#include "company/forms/QFNastPrg.h"

// The program settings' host over the main window: TMain is the main window
// class, whose option getters and setters it calls (the program instantiates
// it for its main window and registers it with SetProgramSettingsHost).
namespace pelorn::company {

template <class TMain>
class TMainWindowSettingsHost : public TProgramSettingsHost {
public:
    explicit TMainWindowSettingsHost(TMain& main) : m_main(main) {}

    shell::TMainOptions Options() const override { return m_main.Options(); }

    // Every option through its setter, so that each takes its effect: the
    // colours reach the windows with root colours, the confirmations the
    // data modules, the thousands separator every data window.
    void ApplyOptions(const shell::TMainOptions& o) override
    {
        m_main.SetBackupDir(o.DirZaloh);
        m_main.SetClRForm(o.clRForm);
        m_main.SetClRGrid(o.clRGrid);
        m_main.SetClRCalc(o.clRCalc);
        m_main.SetClRLkp(o.clRLkp);
        m_main.SetClRSel(o.clRSel);
        m_main.SetHints(o.Hints);
        m_main.SetBackgroundFile(o.BkgFile);
        m_main.SetBackgroundMode(o.Bkg);
        m_main.SetAskDupl(o.AskDupl);
        m_main.SetZipEmail(o.ZipEmail);
        m_main.SetUkladatPohledy(o.UkladatPohledy);
        m_main.SetHlasitVarovani(o.HlasitVarovani);
        m_main.SetSpravaKlientu(o.SpravaKlientu);
        m_main.SetDetailOnNewRec(o.DetailOnNewRec);
        m_main.SetProxyServer(o.ProxyServer);
        m_main.SetProxyPort(o.ProxyPort);
        m_main.SetConfPost(o.ConfPost);
        m_main.SetConfDel(o.ConfDel);
        m_main.SetInsInForm(o.InsInForm);
        m_main.SetSepThousand(o.SepThousand);
        m_main.SetModalPreview(o.ModalPreview);
        m_main.SetInterfaceModeOption(o.IM);
        m_main.SetAbandonTimeout(o.TiToAb);
        m_main.SetEditTimeoutEnabled(o.TiEdEn);
        m_main.SetV1000(o.V1000);
    }
    void InvalidateBackground() override { m_main.InvalidateBackground(); }
    void ApplyShowHint() override { m_main.ApplyShowHint(); }
    void SetEditTimeout(int seconds) override { m_main.SetEditTimeout(seconds); }
    void SaveSettings() override { m_main.SaveSettings(); }

private:
    TMain& m_main;  // not owned
};

}  // namespace pelorn::company
