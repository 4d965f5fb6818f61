// An object structure for font tests: new objects are numbered from 1 in
// the order they are registered and kept, so the objects a font writes can
// be followed from its dictionary and printed.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Structure.h"
#include "fonts/Font.h"
#include "platform/fonts/FontResources.h"
#include "tests/support/TestSupport.h"

namespace velmo::test {

struct TFontStore {
    TFontStore() {
        S.OnNewIndObj = [this](TObject*, TPDFObject* O, int32_t& N, int32_t& G) {
            N = NextNum++;
            G = 0;
            Objects[N] = O;
        };
    }
    TFontStore(const TFontStore&) = delete;
    TFontStore& operator=(const TFontStore&) = delete;

    // A font of this structure that finds its objects here.
    std::unique_ptr<TPDFFont> NewFont() {
        auto F = std::make_unique<TPDFFont>(&S, "F1");
        F->OnFindObject = [this](TPDFIndRef* Ref) -> TPDFObject* {
            auto It = Objects.find(Ref->ObjNum);
            return It == Objects.end() ? nullptr : It->second;
        };
        return F;
    }
    TPDFObject* Follow(TPDFObject* O) {
        for (int I = 0; I < 8; ++I) {
            auto* R = ObjAs<TPDFIndRef>(O);
            if (!R) return O;
            auto It = Objects.find(R->ObjNum);
            O = It == Objects.end() ? nullptr : It->second;
        }
        return O;
    }
    TPDFObject* Get(TPDFDictionary* D, std::string_view Key) {
        return D ? Follow(D->FindValueByKeyName(Key, false)) : nullptr;
    }
    TPDFDictionary* Dict(TPDFDictionary* D, std::string_view Key) {
        return ObjAs<TPDFDictionary>(Get(D, Key));
    }
    TPDFStream* Stream(TPDFDictionary* D, std::string_view Key) {
        return ObjAs<TPDFStream>(Get(D, Key));
    }
    std::string Decoded(TPDFDictionary* D, std::string_view Key) {
        auto* St = Stream(D, Key);
        return St ? St->GetDecodedStream() : std::string("(none)");
    }
    // The single descendant of a composite font.
    TPDFDictionary* Descendant(TPDFFont& F) {
        auto* A = ObjAs<TPDFArray>(Get(F.FFontDict, "DescendantFonts"));
        return A && A->Count() == 1 ? ObjAs<TPDFDictionary>(Follow(A->GetItem(0))) : nullptr;
    }
    int32_t RefNum(TPDFDictionary* D, std::string_view Key) {
        auto* R = D ? ObjAs<TPDFIndRef>(D->FindValueByKeyName(Key, false)) : nullptr;
        return R ? R->ObjNum : 0;
    }
    // Object text with the writer's line breaks and bracket spacing taken out.
    static std::string Out(TPDFObject* O) {
        if (!O) return "(none)";
        std::string Text = O->Output(), R;
        for (char C : Text) {
            if (C == '\n') C = ' ';
            if (C == ' ' && (R.empty() || R.back() == '[' || R.back() == ' ')) continue;
            if (C == ']' && !R.empty() && R.back() == ' ') R.pop_back();
            R += C;
        }
        while (!R.empty() && R.back() == ' ') R.pop_back();
        return R;
    }
    static std::vector<std::string> Keys(TPDFDictionary* D) {
        std::vector<std::string> K;
        if (D)
            for (const TPDFEntry& E : D->GetEntries()) K.push_back(E.Key->Name());
        return K;
    }

    TPDFStructure S;
    std::map<int32_t, TPDFObject*> Objects;
    int32_t NextNum = 1;
};

// A face file added for the process while the object lives.
class TAddedFace {
public:
    explicit TAddedFace(const std::string& Data) {
        const auto Path = FDir / "face.ttf";
        vpltest::WriteFile(Path, Data);
        const std::string S = Path.string();
        FFile.assign(S.begin(), S.end());
        FAdded = platform::AddFontResourceW(FFile.c_str()) > 0;
    }
    ~TAddedFace() {
        if (FAdded) platform::RemoveFontResourceW(FFile.c_str());
    }
    TAddedFace(const TAddedFace&) = delete;
    TAddedFace& operator=(const TAddedFace&) = delete;
    bool Added() const { return FAdded; }

private:
    vpltest::TempDir FDir;
    std::u16string FFile;
    bool FAdded = false;
};

}  // namespace velmo::test
