// What the coating page and the coating batch dialog do alike with the controls their generated
// layouts name alike.
#pragma once

#include <initializer_list>

#include <wx/window.h>

// The object kinds and the tint limits count only off the full page: they follow its check box,
// and each limit shows the value it holds. Nothing is done while they already follow it.
template <class Layout>
void coatFollowFullPage(Layout& d) {
    const bool on = !d.m_chkFullPage->GetValue();
    if (d.m_chkBackground->IsEnabled() == on)
        return;
    for (wxWindow* w : std::initializer_list<wxWindow*>{
             d.m_chkBackground, d.m_chkText, d.m_chkGraphic, d.m_chkBitmap, d.m_chkImage,
             d.m_chkBlend, d.m_lblFrom, d.m_lblTo, d.m_pctFrom, d.m_pctTo})
        w->Enable(on);
    d.m_pctFrom->SetValue(d.m_pctFrom->heldValue());
    d.m_pctTo->SetValue(d.m_pctTo->heldValue());
}
