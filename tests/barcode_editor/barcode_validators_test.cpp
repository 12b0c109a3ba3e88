// The key filters of the barcode panel's text fields: a printable key the barcode refuses ends
// at the field's validator (dropped, with a bell where the toolkit is not silent), any other key
// goes on to the field. Each validator sits on a text field of its own, as the panel sets them.
#include "barcode_editor/barcode_validators.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include <memory>

#include "marks/barcode_data.h"

namespace {

enum class Field { Content, Binary, AddOn };

struct KeyCase {
    const char* what;
    Field field;
    int type;
    int key;
    bool passes;
};

// Whether the validator lets the typed key go on to the field.
bool keyPasses(wxTextCtrl* text, int key) {
    wxKeyEvent typed(wxEVT_CHAR);
    typed.m_keyCode = key;
    typed.m_uniChar = static_cast<wxChar>(key);
    typed.SetEventObject(text);
    text->GetValidator()->ProcessEventLocally(typed);
    return typed.GetSkipped();
}

} // namespace

TEST(BarcodeValidators, RefusedKeysEndAtTheValidatorOthersReachTheField) {
    const KeyCase cases[] = {
        {"EAN-13 content takes a digit", Field::Content, 1, '5', true},
        {"EAN-13 content refuses a letter", Field::Content, 1, 'x', false},
        {"EAN-13 content lets Delete through", Field::Content, 1, 127, true},
        {"EAN-13 content lets Backspace through", Field::Content, 1, 8, true},
        {"Code 128 content takes a letter", Field::Content, 6, 'x', true},
        {"binary content takes 0", Field::Binary, 17, '0', true},
        {"binary content refuses a letter", Field::Binary, 17, 'x', false},
        {"add-on takes a digit", Field::AddOn, 1, '2', true},
        {"add-on refuses a letter", Field::AddOn, 1, 'x', false},
        {"add-on refuses Delete", Field::AddOn, 1, 127, false},
        {"add-on lets Backspace through", Field::AddOn, 1, 8, true},
    };
    auto* frame = new wxFrame(nullptr, wxID_ANY, "validators");
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<BarcodeData> barcode(BarcodeData::Create(c.type));
        ASSERT_NE(barcode, nullptr);
        auto* text = new wxTextCtrl(frame, wxID_ANY);
        switch (c.field) {
        case Field::Content:
            text->SetValidator(BCContentValidator(barcode.get()));
            break;
        case Field::Binary:
            ASSERT_TRUE(barcode->IsBinaryCode());
            text->SetValidator(BCBinContentValidator(barcode.get()));
            break;
        case Field::AddOn:
            text->SetValidator(BCAddOnValidator(barcode.get()));
            break;
        }
        EXPECT_EQ(keyPasses(text, c.key), c.passes);
        text->Destroy();
    }
    frame->Destroy();
}
