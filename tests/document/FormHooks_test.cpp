// The document's form hooks over a form that records what the document asks
// of it: finding the form (the mis-cased key included), searching again,
// making an empty form, removing usage rights; and the dictionary work of
// the form base (its entries, fonts and NeedAppearances).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "document/Document.h"
#include "document/EngineServices.h"
#include "document/FormBase.h"
#include "tests/support/EngineServices.h"
#include "fonts/Font.h"
#include "tests/document/DocTestSupport.h"
#include "tests/document/PdfBuilder.h"

namespace velmo {
namespace {

using vpltest::LoadText;
using vpltest::PdfBuilder;

struct TFormLog {
    std::vector<TPDFDictionary*> Loaded;
    bool EventsSet = false;
};

class TRecordingForm : public TPDFFormBase {
public:
    explicit TRecordingForm(TFormLog& ALog) : Log(ALog) {}
    void Load(TPDFDictionary* AFormDict) override {
        Log.Loaded.push_back(AFormDict);
        Log.EventsSet = OnNewIndObj && OnStandardFont;
        TPDFFormBase::Load(AFormDict);
    }
    TFormLog& Log;
};

// A one-page document whose catalog (object 1) holds CatalogEntries, with
// the objects Extra numbered from 4.
std::unique_ptr<TPDFDocument> LoadFormDoc(const TPDFEngineServices* Services,
                                          const std::string& CatalogEntries,
                                          const std::vector<std::string>& Extra) {
    PdfBuilder b;
    b.Obj(1, "<< /Type /Catalog /Pages 2 0 R " + CatalogEntries + " >>");
    b.Obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.Obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
    for (size_t I = 0; I < Extra.size(); ++I) b.Obj(int(4 + I), Extra[I]);
    b.StartXRef(b.Table("/Root 1 0 R"));
    return LoadText(b.data, Services);
}

TPDFDictionary* FormObjDict(TPDFDocument& D, int32_t ObjNum) {
    TPDFIndObj* Io = D.FindObj(ObjNum, 0);
    return Io ? ObjAs<TPDFDictionary>(Io->GetObj()) : nullptr;
}

std::string FormEntryText(TPDFDictionary* D, std::string_view Key) {
    TPDFObject* V = D ? D->FindValueByKeyName(Key, false) : nullptr;
    return V ? V->Output() : "(none)";
}

// The test's documents make the recording form.
class FormHooks : public ::testing::Test {
protected:
    void SetUp() override {
        Services.NewForm = [this] { return std::make_unique<TRecordingForm>(Log); };
    }
    // A one-page document (see LoadFormDoc) made with the test's services.
    std::unique_ptr<TPDFDocument> FormDoc(const std::string& CatalogEntries,
                                          const std::vector<std::string>& Extra = {}) {
        return LoadFormDoc(&Services, CatalogEntries, Extra);
    }
    TPDFEngineServices Services;
    TFormLog Log;
};

TEST_F(FormHooks, FoundOnceUntilSearchedAgain) {
    auto D = FormDoc("/AcroForm 4 0 R", {"<< /Fields [] /DA (/Helv 0 Tf 0 g) >>"});
    EXPECT_TRUE(D->HasFormData());
    ASSERT_EQ(Log.Loaded.size(), 1u);
    EXPECT_EQ(Log.Loaded[0], FormObjDict(*D, 4));
    EXPECT_TRUE(Log.EventsSet);
    ASSERT_NE(dynamic_cast<TRecordingForm*>(D->AcroForm()), nullptr);
    // The form's new objects become objects of the document.
    TPDFDictionary* Extra = D->Structure()->NewDictionary();
    int32_t N = 0, G = 0;
    D->AcroForm()->OnNewIndObj(nullptr, Extra, N, G);
    EXPECT_GT(N, 4);
    EXPECT_EQ(FormObjDict(*D, N), Extra);

    // Searched already: no new form.
    EXPECT_TRUE(D->HasFormData());
    EXPECT_EQ(Log.Loaded.size(), 1u);
    // Both searches again and load a new form from the same dictionary.
    EXPECT_TRUE(D->ReloadFormData());
    D->ResetForm();
    ASSERT_EQ(Log.Loaded.size(), 3u);
    EXPECT_EQ(Log.Loaded[2], FormObjDict(*D, 4));
    EXPECT_TRUE(D->FormSearched);
}

TEST_F(FormHooks, MiscasedKeyIsReadAndRenamed) {
    struct TCase {
        const char* Catalog;
        bool Found;
        const char* AcroForm;  // the catalog's /AcroForm afterwards
        const char* Acroform;  // and its /Acroform
    };
    const TCase Cases[] = {
        {"/Acroform << /Fields [] >>", true, "<<\n/Fields [ ]\n/CO [ ]\n/DR <<\n>>\n>>\n",
         "(none)"},
        {"/Acroform 4 0 R", true, "4 0 R", "(none)"},
        // A correctly named entry of another kind gives way.
        {"/AcroForm null /Acroform 4 0 R", true, "4 0 R", "(none)"},
        {"/AcroForm 4 0 R /Acroform 5 0 R", true, "4 0 R", "5 0 R"},
        {"/Acroform [ 4 0 R ]", false, "(none)", "[ 4 0 R ]"},
        {"/Acroform 9 0 R", false, "(none)", "9 0 R"},
        {"", false, "(none)", "(none)"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Catalog);
        Log.Loaded.clear();
        auto D = FormDoc(C.Catalog, {"<< /Fields [] /CO [] /DR << >> >>", "<< /Fields [] >>"});
        EXPECT_EQ(D->HasFormData(), C.Found);
        EXPECT_EQ(Log.Loaded.size(), C.Found ? 1u : 0u);
        TPDFDictionary* Root = D->GetRootDict();
        EXPECT_EQ(FormEntryText(Root, "AcroForm"), C.AcroForm);
        EXPECT_EQ(FormEntryText(Root, "Acroform"), C.Acroform);
        // The key is written back under its proper name.
        if (C.Found) {
            EXPECT_NE(D->SaveToString().find("/AcroForm"), std::string::npos);
        }
    }
}

TEST_F(FormHooks, FormMadeEarlierStaysWhenTheCatalogLosesIt) {
    auto D = FormDoc("/AcroForm 4 0 R", {"<< /Fields [] >>"});
    ASSERT_TRUE(D->HasFormData());
    TPDFFormBase* Form = D->AcroForm();
    D->GetRootDict()->DeleteEntryByKeyName("AcroForm");
    EXPECT_TRUE(D->ReloadFormData());
    EXPECT_EQ(D->AcroForm(), Form);
    EXPECT_EQ(Log.Loaded.size(), 1u);
}

TEST_F(FormHooks, NewAcroFormGivesAnEmptyFormToLoad) {
    struct TCase {
        const char* Catalog;
        bool NewObject;
    };
    const TCase Cases[] = {
        {"", true},
        {"/AcroForm null", true},
        {"/AcroForm 9 0 R", true},  // names no object
        {"/AcroForm [ ]", true},
        // A dictionary of its own stays (the caller would have found it).
        {"/AcroForm << /Fields [ 3 0 R ] >>", false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Catalog);
        Log.Loaded.clear();
        auto D = FormDoc(C.Catalog);
        const bool Had = D->HasFormData();
        const int32_t Objects = D->ObjCount();
        D->NewAcroForm();
        EXPECT_FALSE(D->FormSearched);
        EXPECT_EQ(D->ObjCount(), Objects + (C.NewObject ? 1 : 0));
        TPDFDictionary* Root = D->GetRootDict();
        if (C.NewObject) {
            EXPECT_FALSE(Had);
            const int32_t N = D->IndObj(D->ObjCount() - 1)->FObjNum;
            EXPECT_EQ(FormEntryText(Root, "AcroForm"), std::to_string(N) + " 0 R");
            EXPECT_EQ(FormObjDict(*D, N)->Output(), "<<\n/Fields [ ]\n>>\n");
            EXPECT_TRUE(D->HasFormData());
            ASSERT_FALSE(Log.Loaded.empty());
            EXPECT_EQ(Log.Loaded.back(), FormObjDict(*D, N));
            // Loading completes the empty form.
            EXPECT_EQ(FormObjDict(*D, N)->Output(), "<<\n/Fields [ ]\n/CO [ ]\n/DR <<\n>>\n>>\n");
        } else {
            EXPECT_EQ(FormEntryText(Root, "AcroForm"), "<<\n/Fields [ 3 0 R ]\n/CO [ ]\n/DR <<\n>>\n>>\n");
        }
    }
}

TEST_F(FormHooks, RemoveUsageRights) {
    struct TCase {
        const char* Catalog;
        bool Result;
        const char* Perms;  // the catalog's /Perms afterwards
    };
    const TCase Cases[] = {
        {"/Perms << /UR3 4 0 R /DocMDP 5 0 R >>", true, "<<\n/DocMDP 5 0 R\n>>\n"},
        {"/Perms << /UR3 4 0 R >>", true, "(none)"},
        {"/Perms << /UR 4 0 R /UR3 5 0 R >>", true, "(none)"},
        {"/Perms 6 0 R", true, "(none)"},  // a reference to << /UR3 4 0 R >>
        {"/Perms << /DocMDP 5 0 R >>", true, "<<\n/DocMDP 5 0 R\n>>\n"},
        {"/Perms [ 4 0 R ]", false, "[ 4 0 R ]"},
        {"/Perms 9 0 R", false, "9 0 R"},
        {"", false, "(none)"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Catalog);
        auto D = FormDoc(C.Catalog, {"<< /Type /Sig >>", "<< /Type /Sig >>", "<< /UR3 4 0 R >>"});
        EXPECT_EQ(D->RemoveUsageRights(), C.Result);
        EXPECT_EQ(FormEntryText(D->GetRootDict(), "Perms"), C.Perms);
    }
}

TEST_F(FormHooks, ClearingTheDocumentDropsItsForm) {
    auto D = FormDoc("/AcroForm 4 0 R", {"<< /Fields [] >>"});
    ASSERT_TRUE(D->HasFormData());
    // The form's dictionaries went with the cleared objects: no form is
    // left to answer, and the new catalog is searched.
    D->CreateBlank();
    EXPECT_EQ(D->AcroForm(), nullptr);
    EXPECT_FALSE(D->FormSearched);
    EXPECT_FALSE(D->HasFormData());
    D->NewAcroForm();
    EXPECT_TRUE(D->HasFormData());
}

// ---- The form base ----

TEST_F(FormHooks, BaseLoadTakesItsEntries) {
    struct TCase {
        const char* Form;
        const char* After;
        bool Fields, CO, DR;  // which of the three are there after loading
    };
    const TCase Cases[] = {
        {"<< >>", "<<\n/Fields [ ]\n/CO [ ]\n/DR <<\n>>\n>>\n", true, true, true},
        // References are followed; a null entry is filled where it stands.
        {"<< /Fields 5 0 R /CO null /DR 6 0 R >>", "<<\n/Fields 5 0 R\n/CO [ ]\n/DR 6 0 R\n>>\n",
         true, true, true},
        // Entries of another kind stay as they are and are not taken.
        {"<< /Fields /Junk /DR [ ] >>", "<<\n/Fields /Junk\n/DR [ ]\n/CO [ ]\n>>\n", false, true,
         false},
        // A reference to no object counts as missing.
        {"<< /Fields 9 0 R /CO [ 7 0 R ] >>", "<<\n/Fields [ ]\n/CO [ 7 0 R ]\n/DR <<\n>>\n>>\n",
         true, true, true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Form);
        auto D = FormDoc("", {C.Form, "[ 7 0 R ]", "<< /DA (/Helv 0 Tf 0 g) >>", "<< >>"});
        TPDFFormBase Form;
        Form.Load(FormObjDict(*D, 4));
        EXPECT_EQ(FormObjDict(*D, 4)->Output(), C.After);
        EXPECT_EQ(Form.FieldsArray() != nullptr, C.Fields);
        EXPECT_EQ(Form.COArray() != nullptr, C.CO);
        EXPECT_EQ(Form.DRDict() != nullptr, C.DR);
        EXPECT_EQ(Form.FormDict(), FormObjDict(*D, 4));
    }
    // The referenced entries are the objects themselves.
    auto D = FormDoc("", {"<< /Fields 5 0 R /DR 6 0 R >>", "[ 7 0 R ]", "<< >>"});
    TPDFFormBase Form;
    Form.Load(FormObjDict(*D, 4));
    EXPECT_EQ(Form.FieldsArray(), D->FindObj(5, 0)->GetObj());
    EXPECT_EQ(Form.DRDict(), FormObjDict(*D, 6));

    // Without a form dictionary there is nothing to read or change.
    TPDFFormBase None;
    None.Load(nullptr);
    EXPECT_EQ(None.FieldsArray(), nullptr);
    EXPECT_EQ(None.GetFormFontDict(), nullptr);
    EXPECT_EQ(None.AddFont(nullptr), 0);
    EXPECT_EQ(None.GetNeedAppearances(), "");
    None.NeedAppearances(true);
    None.UpdateXFA();
}

TEST_F(FormHooks, BaseAddFontFillsTheFormFonts) {
    Services.NewFont = vpltest::EngineServices()->NewFont;
    struct TCase {
        const char* Form;
        const char* FontDict;  // the form's font dictionary after adding Helv and Cour
        const char* DA;
    };
    const TCase Cases[] = {
        {"<< /Fields [] >>", "<<\n/Helv {H}\n/Cour {C}\n>>\n", "(/Helv 0 Tf 0 0 0 rg)"},
        {"<< /DA (/TiRo 12 Tf 0 g) /DR << /Font << /TiRo 3 0 R >> >> >>",
         "<<\n/TiRo 3 0 R\n/Helv {H}\n/Cour {C}\n>>\n", "(/TiRo 12 Tf 0 g)"},
        // /DR of another kind is replaced.
        {"<< /DR [ ] >>", "<<\n/Helv {H}\n/Cour {C}\n>>\n", "(/Helv 0 Tf 0 0 0 rg)"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Form);
        Log.Loaded.clear();
        auto D = FormDoc("/AcroForm 4 0 R", {C.Form});
        ASSERT_TRUE(D->HasFormData());
        // The document hands the standard fonts it makes for the form to it.
        TPDFIndRef* Helv = D->AcroForm()->OnStandardFont(4);
        TPDFIndRef* Cour = D->StandardFont(0);
        ASSERT_TRUE(Helv && Cour);
        std::string Expected = C.FontDict;
        Expected.replace(Expected.find("{H}"), 3, Helv->Output());
        Expected.replace(Expected.find("{C}"), 3, Cour->Output());
        TPDFDictionary* Fonts = D->AcroForm()->GetFormFontDict();
        ASSERT_NE(Fonts, nullptr);
        EXPECT_EQ(Fonts->Output(), Expected);
        EXPECT_EQ(FormEntryText(FormObjDict(*D, 4), "DA"), C.DA);
        // A font already there is replaced, not counted twice.
        const int32_t Count = Fonts->Count();
        EXPECT_EQ(D->AcroForm()->AddFont(D->Font(D->FontCount() - 1)), Count);
        EXPECT_EQ(D->AcroForm()->AddFont(nullptr), Count);
    }
}

TEST_F(FormHooks, BaseNeedAppearances) {
    struct TCase {
        const char* Form;
        const char* Stored;
    };
    const TCase Cases[] = {
        {"<< >>", ""},
        {"<< /NeedAppearances true /DA (x) >>", "true"},
        {"<< /NeedAppearances false /DA (x) >>", "false"},
        {"<< /NeedAppearances 5 0 R /DA (x) >>", "5 0 R"},  // not followed
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Form);
        auto D = FormDoc("", {C.Form, "true"});
        TPDFFormBase Form;
        Form.Load(FormObjDict(*D, 4));
        EXPECT_EQ(Form.GetNeedAppearances(), C.Stored);
        for (const bool Value : {true, false}) {
            Form.NeedAppearances(Value);
            EXPECT_EQ(Form.GetNeedAppearances(), Value ? "true" : "false");
            // Written again as the last entry.
            TPDFDictionary* F = FormObjDict(*D, 4);
            EXPECT_EQ(F->GetEntry(F->Count() - 1).Key->Name(), "NeedAppearances");
            EXPECT_EQ(F->FindIndexByKeyName("NeedAppearances"), F->Count() - 1);
        }
    }
}

}  // namespace
}  // namespace velmo
