// What the coating page and the coating batch dialog do alike with the controls their generated
// layouts name alike.
#pragma once

#include <initializer_list>

#include <wx/window.h>

// The object kinds and the tint limits count only off the full page: they follow its check box,
// and each limit shows the value it holds. Nothing is done while they already follow it.
template <class Layout>
void coatFollowFullPage(Layout& dialog) {
    const bool on = !dialog.m_chkFullPage->GetValue();
    if (dialog.m_chkBackground->IsEnabled() == on)
        return;
    for (wxWindow* w : std::initializer_list<wxWindow*>{
             dialog.m_chkBackground, dialog.m_chkText, dialog.m_chkGraphic, dialog.m_chkBitmap,
             dialog.m_chkImage, dialog.m_chkBlend, dialog.m_lblFrom, dialog.m_lblTo,
             dialog.m_pctFrom, dialog.m_pctTo})
        w->Enable(on);
    dialog.m_pctFrom->SetValue(dialog.m_pctFrom->heldValue());
    dialog.m_pctTo->SetValue(dialog.m_pctTo->heldValue());
}
