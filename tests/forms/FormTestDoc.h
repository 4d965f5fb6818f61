// Small documents with an interactive form, made in the form tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Structure.h"
#include "document/Document.h"
#include "forms/Form.h"
#include "tests/document/PdfBuilder.h"
#include "tests/support/EngineServices.h"

namespace velmo::formtest {

// A document whose catalog (object 1) has the form dictionary object 4
// with FormEntries, pages 2 and 3, and the objects Extra.
struct FormDoc {
    std::unique_ptr<TPDFDocument> Doc;
    TPDFForm* Form = nullptr;

    FormDoc(const std::string& FormEntries, const std::vector<std::pair<int, std::string>>& Extra,
            const std::string& PagesObj = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>") {
        vpltest::PdfBuilder B;
        B.Obj(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>");
        B.Obj(2, PagesObj);
        B.Obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
        B.Obj(4, "<< " + FormEntries + " >>");
        for (const auto& [N, Body] : Extra) B.Obj(N, Body);
        B.StartXRef(B.Table("/Root 1 0 R"));
        Doc = std::make_unique<TPDFDocument>(*vpltest::EngineServices());
        EXPECT_EQ(Doc->LoadFromString(B.data, u""), lrOkay);
        EXPECT_TRUE(Doc->HasFormData());
        Form = dynamic_cast<TPDFForm*>(Doc->AcroForm());
    }
    TPDFDictionary* Dict(int32_t N) {
        TPDFIndObj* Io = Doc->FindObj(N, 0);
        return Io ? ObjAs<TPDFDictionary>(Io->GetObj()) : nullptr;
    }
    TPDFIndRef* Ref(int32_t N, int32_t G = 0) { return Doc->Structure()->NewIndirectRef(N, G); }
    // The entry as written, with its layout reduced to single blanks.
    static std::string Text(TPDFObject* O) {
        if (!O) return "(none)";
        std::string Out;
        for (char C : O->Output()) {
            const bool Blank = C == ' ' || C == '\n' || C == '\r';
            if (Blank && (Out.empty() || Out.back() == ' ')) continue;
            Out += Blank ? ' ' : C;
        }
        if (!Out.empty() && Out.back() == ' ') Out.pop_back();
        return Out;
    }
    std::string Entry(TPDFDictionary* D, std::string_view Key) {
        return Text(D ? D->FindValueByKeyName(Key, false) : nullptr);
    }
    std::string Entry(int32_t N, std::string_view Key) { return Entry(Dict(N), Key); }
    // Every field as "full name:type:parent index", in list order.
    std::vector<std::string> List() {
        std::vector<std::string> Out;
        for (int32_t I = 0; I < Form->GetCount(); ++I) {
            TPDFFieldBase* F = Form->GetField(I);
            int32_t ParentIndex = -1;
            for (int32_t P = 0; P < Form->GetCount(); ++P)
                if (Form->GetField(P) == F->Parent) ParentIndex = P;
            std::u16string T = F->GetTitle();
            Out.push_back(std::string(T.begin(), T.end()) + ":" +
                          std::to_string(int(F->GetFieldType())) + ":" +
                          std::to_string(ParentIndex));
        }
        return Out;
    }
};

inline std::string Str(const std::u16string& S) { return std::string(S.begin(), S.end()); }

}  // namespace velmo::formtest
