#include "skin/SkinForm.h"

namespace velmo {

// The set-up and discovery are not built yet: a form skinner made now
// changes nothing on its window.
TWndSkinForm::TWndSkinForm(vcl::TComponent* AOwner) : vcl::TComponent(AOwner) {}
TWndSkinForm::~TWndSkinForm() = default;
void TWndSkinForm::InitTform(TSkinData* afsd, vcl::TForm* aform) {
    fsd = afsd;
    FForm = aform;
}
void TWndSkinForm::InitDlg(TSkinData* afsd) { fsd = afsd; }
void TWndSkinForm::InitSkinData() {}
void TWndSkinForm::DeleteSysbtn() {}
void TWndSkinForm::SkinChange() {}
void TWndSkinForm::RePaint(HWND) {}
void TWndSkinForm::Refresh() {}
void TWndSkinForm::UnSubclass() {}
void TWndSkinForm::UnSubclass2() {}
void TWndSkinForm::UnSubclass3() {}
void TWndSkinForm::AddControlh(HWND) {}
bool TWndSkinForm::AddControlList(TSkinControl*) { return false; }
void TWndSkinForm::DeleteControl(TSkinControl*) {}
void TWndSkinForm::EnableSysbtn(bool) {}

}  // namespace velmo
