/*
 * Records the windows that were entered and finds an entry again by the window's identity, through
 * one linear search (FindEntry) that the window-based methods share. Entries are allocated one by
 * one, so a pointer returned by Find stays valid while the list grows. None of these methods emits
 * Changed; whoever alters an entry calls Notify itself.
 */
#include "framework/QAllFormList.h"

#include "framework/QFAbs.h"

#include <QWidget>

namespace pelorn::shell {

TAllFormList::TAllFormList(QObject* parent) : QObject(parent) {}

TAllFormList::~TAllFormList() = default;

void TAllFormList::Add(const TWinObj& entry)
{
    auto item = std::make_unique<TWinObj>(entry);
    // The name is derived while the window still exists; afterwards the stored text is all that is
    // left of it.
    if (item->ClassName.isEmpty() && item->Window)
        item->ClassName = FormClassName(item->Window.data());
    m_items.push_back(std::move(item));
}

TWinObj* TAllFormList::FindEntry(const QWidget* window)
{
    if (!window)
        return nullptr;
    for (auto& item : m_items) {
        if (item->Window && item->Window.data() == window)
            return item.get();
    }
    return nullptr;
}

const TWinObj* TAllFormList::Find(const QWidget* window) const
{
    return const_cast<TAllFormList*>(this)->FindEntry(window);
}

bool TAllFormList::ShowForm(const QWidget* window)
{
    TWinObj* entry = FindEntry(window);
    if (!entry)
        return false;
    entry->Shown = true;
    return true;
}

void TAllFormList::UpdateForm(const QWidget* window, bool shown, const QString& text)
{
    TWinObj* entry = FindEntry(window);
    if (!entry)
        return;
    entry->Shown = shown;
    entry->Caption = text;
    entry->Hint = text;
}

void TAllFormList::HideForm(const QWidget* window)
{
    if (TWinObj* entry = FindEntry(window))
        entry->Shown = false;
}

bool TAllFormList::ContainsFormClass(const QString& className) const
{
    for (const auto& item : m_items) {
        // An entry whose window is gone does not count, even while its shown mark is still set.
        if (item->Shown && item->Window && item->ClassName == className)
            return true;
    }
    return false;
}

int TAllFormList::AddImage(const QIcon& icon)
{
    m_images.append(icon);
    return static_cast<int>(m_images.size()) - 1;
}

bool TAllFormList::SetFormImage(const QWidget* window, const QIcon& icon)
{
    TWinObj* entry = FindEntry(window);
    if (!entry)
        return false;
    // A window switching between a few icons (a preview's states) reuses
    // their images instead of adding one at every switch.
    for (int i = 0; i < m_images.size(); ++i) {
        // Copies of one QIcon share their cacheKey, whereas two icons loaded separately from the
        // same picture differ and both get an image.
        if (m_images.at(i).cacheKey() == icon.cacheKey()) {
            entry->ImageIndex = i;
            return true;
        }
    }
    entry->ImageIndex = AddImage(icon);
    return true;
}

}  // namespace pelorn::shell
