#pragma once

#include <cstddef>
#include <cstdint>

// The fuzz targets of the readers of outside files. Each takes one input as
// the file it reads would hold it, runs the reader over it and answers 0;
// a refusal the reader reports (its own exception) is an answer, not a
// finding. libFuzzer calls them through LLVMFuzzerTestOneInput; the replay
// test of "make test" calls them with the inputs kept under tests/fuzz.
namespace pelorn::fuzz {

// Settings files: TExIniFile reads the bytes as a settings file and every
// section and value is read.
int FuzzSettingsFile(const std::uint8_t* data, std::size_t size);
// The older-data reader: the input is a data file (up to the first
// "\xFF\xFEMEMO" marker) and its memo file (after it), read through a layout
// of every field kind.
int FuzzFandFile(const std::uint8_t* data, std::size_t size);
// The older-data reader with a layout taken from the input: up to eight
// fields of three bytes each (kind, offset, size) until a byte 0xFF, then
// the data file and, after "\xFF\xFEMEMO", its memo file.
int FuzzFandLayout(const std::uint8_t* data, std::size_t size);
// The Paradox tables of the older edition: the input is a table file (up to
// the first "\xFF\xFEMEMO" marker) and its memo file (after it), checked by
// the maintenance's header reader and read whole, every value of every
// record.
int FuzzParadoxTable(const std::uint8_t* data, std::size_t size);
// The catalogs and company lists of the older installations: the input is
// written as a DOS edition's catalog "S.CAT" and company list, and as the
// other product's catalog and company list of every year, each read whole
// (every entry located, its folders and paths resolved).
int FuzzFandCatalog(const std::uint8_t* data, std::size_t size);
// The text helpers of the conversion: the input's lines are split as
// person names, symbols cut out of texts by prefixes, bank accounts and
// cash-journal column codes.
int FuzzConversionText(const std::uint8_t* data, std::size_t size);
// The zip layer with the backup contents: the input is an archive, listed,
// read entry by entry under a limit and opened as a backup (TZalohaObsah).
int FuzzBackupArchive(const std::uint8_t* data, std::size_t size);
// The zip layer with the online update: the input is an update archive,
// unpacked as a folder source of the update.
int FuzzUpdateArchive(const std::uint8_t* data, std::size_t size);
// The update catalogues: the input is loaded as the forms, lists and
// program catalogues of an update source and compared with an empty
// installation.
int FuzzUpdateCatalogue(const std::uint8_t* data, std::size_t size);
// Report description files: the first line of the input is read as a
// description file's name (parsed and built back), the rest as the file,
// whose sections are read raw and as the run reads them (period, template
// settings, type, template, range markers).
int FuzzReportDescription(const std::uint8_t* data, std::size_t size);
// Report templates: the input is read as a template file; a template that
// loads is written and read back equal and laid out over no data.
int FuzzReportTemplate(const std::uint8_t* data, std::size_t size);

// CSV files of the data windows: the input is decoded (UTF-8 or
// windows-1250), cut into records and values with two format settings,
// mapped to a table of every field type by its header and every value
// stored and written back as the import and export do.
int FuzzCsvFile(const std::uint8_t* data, std::size_t size);
// The DATEV control file: the input is an existing "import.ini" into which
// the export's keys are merged.
int FuzzDatevIni(const std::uint8_t* data, std::size_t size);
// A received pack of invoices and orders: the input is loaded as the
// import windows load it, its documents listed, and every document's
// header read by both readers and its rows read.
int FuzzInvoiceXml(const std::uint8_t* data, std::size_t size);

// The home-banking statement readers: the input is a statement file read
// by its format's reader (ABO: the internal account order when the first
// byte is odd) against a fixed series account.
int FuzzHBAbo(const std::uint8_t* data, std::size_t size);
int FuzzHBMbest(const std::uint8_t* data, std::size_t size);
int FuzzHBCitibank(const std::uint8_t* data, std::size_t size);
int FuzzHBXmlCsob(const std::uint8_t* data, std::size_t size);
int FuzzHBTxtCsob(const std::uint8_t* data, std::size_t size);
int FuzzHBXmlGeMb(const std::uint8_t* data, std::size_t size);
int FuzzHBGemini(const std::uint8_t* data, std::size_t size);
// MT940: the own bank's code is chosen by the first byte (2700, 0300,
// 0800, 6200 or another bank), the rest is the file.
int FuzzHBMt940(const std::uint8_t* data, std::size_t size);
// The post office's file of realised postal orders.
int FuzzHBPostalOrders(const std::uint8_t* data, std::size_t size);

// The warehouse files of older data: the first byte chooses the file (the
// older version's price list, a stock file of the other product, the older
// version's movement types or warehouses), the rest is the file, read by
// the conversion's row readers.
int FuzzWarehouseFand(const std::uint8_t* data, std::size_t size);
// The fixed assets' files of the older version: the first byte chooses the
// appreciation memo (the rest its stored bytes, cut into lines and read by
// their columns), the payment calendar's lines or the accounting
// depreciation (the rest a data file read through its reader).
int FuzzAssetsFand(const std::uint8_t* data, std::size_t size);
// The official forms XML: the input is read as a forms file; forms read
// are written again and that reads back to as many forms.
int FuzzTskpXml(const std::uint8_t* data, std::size_t size);
// Official-form definitions: the input is read as a definition; one that
// loads has its rules run over an empty and a filled form.
int FuzzTskpDefinition(const std::uint8_t* data, std::size_t size);
// Official blank PDFs (Poppler): the input is read as a blank; one that
// loads has its fields filled, its pages drawn and the filled copy written.
int FuzzTskpBlankPdf(const std::uint8_t* data, std::size_t size);
// The reader of RTF texts (older texts of the forms' attachment and notes,
// documents of the text viewer).
int FuzzRtfText(const std::uint8_t* data, std::size_t size);

// The name and function of every target.
// The earnings survey's code lists and kept codes: the input is read as a
// code list with a header line, and as the kept codes without one, which
// are taken into the employee columns and written back.
int FuzzSurveyCodeLists(const std::uint8_t* data, std::size_t size);
// The formulas and typed texts of a workbook: each input line is entered as
// typed on one sheet and as a formula of a workbook file on another, over
// three columns that read each other; the words of the input are defined as
// names over ranges of either sheet; the workbook is then recalculated and
// written back; cells are then inserted, deleted, sorted and pasted under the
// formulas.
int FuzzSheetFormula(const std::uint8_t* data, std::size_t size);

// Workbook files of the spreadsheet. An input that starts with "PK" is an
// ".xlsx" archive; any other is cut at form feeds into the parts of one
// (the sheet, the shared strings, the styles, the workbook) that are packed
// as the reader expects them. A workbook that reads is written and read
// back.
int FuzzXlsxBook(const std::uint8_t* data, std::size_t size);
// The older ".xls" workbooks: the input is the file; one that reads is
// written as ".xlsx" and read back.
int FuzzXlsBook(const std::uint8_t* data, std::size_t size);

struct TFuzzTarget {
    const char* name;
    int (*run)(const std::uint8_t*, std::size_t);
};
inline constexpr TFuzzTarget kFuzzTargets[] = {
    {"settings", &FuzzSettingsFile},
    {"report_description", &FuzzReportDescription},
    {"fand", &FuzzFandFile},
    {"fand_layout", &FuzzFandLayout},
    {"paradox", &FuzzParadoxTable},
    {"fand_catalog", &FuzzFandCatalog},
    {"conversion_text", &FuzzConversionText},
    {"backup_archive", &FuzzBackupArchive},
    {"update_archive", &FuzzUpdateArchive},
    {"update_catalogue", &FuzzUpdateCatalogue},
    {"report_template", &FuzzReportTemplate},
    {"csv", &FuzzCsvFile},
    {"datev_ini", &FuzzDatevIni},
    {"invoice_xml", &FuzzInvoiceXml},
    {"hb_abo", &FuzzHBAbo},
    {"hb_mbest", &FuzzHBMbest},
    {"hb_citibank", &FuzzHBCitibank},
    {"hb_xml_csob", &FuzzHBXmlCsob},
    {"hb_txt_csob", &FuzzHBTxtCsob},
    {"hb_xml_gemb", &FuzzHBXmlGeMb},
    {"hb_gemini", &FuzzHBGemini},
    {"hb_mt940", &FuzzHBMt940},
    {"hb_postal", &FuzzHBPostalOrders},
    {"warehouse_fand", &FuzzWarehouseFand},
    {"assets_fand", &FuzzAssetsFand},
    {"tskp_xml", &FuzzTskpXml},
    {"tskp_definition", &FuzzTskpDefinition},
    {"tskp_blank_pdf", &FuzzTskpBlankPdf},
    {"rtf_text", &FuzzRtfText},
    {"survey_code_lists", &FuzzSurveyCodeLists},
    {"sheet_formula", &FuzzSheetFormula},
    {"xlsx_book", &FuzzXlsxBook},
    {"xls_book", &FuzzXlsBook},
};

}  // namespace pelorn::fuzz
