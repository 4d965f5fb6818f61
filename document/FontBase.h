// What the document, its save, its page tree and the content writer need of a
// font resource. The fonts subsystem derives its font class from this one and
// installs the factory the document makes fonts with; without it the document
// gets this base, whose loaders all fail.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/Objects.h"

namespace velmo {

class TPDFStructure;

enum TPDFFontType : uint8_t {
    ftUnknown,
    ftStandard,
    ftTrueTypeRef,
    ftTrueTypeEmbed,
    ftPackaged,
    ftType1,
    ftSubset,
    ftType3,
    ftType1CID,
    ftTrueTypeCID,
    ftCJK
};

// The standard 14 fonts; the loader's font index is the ordinal + 1.
enum TPDFStdFont : uint8_t {
    sfCourier,
    sfCourierBold,
    sfCourierBoldOblique,
    sfCourierOblique,
    sfHelvetica,
    sfHelveticaBold,
    sfHelveticaBoldOblique,
    sfHelveticaOblique,
    sfTimesRoman,
    sfTimesBold,
    sfTimesItalic,
    sfTimesBoldItalic,
    sfSymbol,
    sfZapfDingbats
};

// The font bounding box in thousandths: Left = llx, Bottom = lly,
// Right = urx, Top = ury.
struct TPDFFontBound {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class TPDFFontBase : public TObject {
public:
    TPDFFontBase();
    TPDFFontBase(TPDFStructure* AStructure, std::string_view AName);
    ~TPDFFontBase() override;
    TPDFFontBase(const TPDFFontBase&) = delete;
    TPDFFontBase& operator=(const TPDFFontBase&) = delete;

    // The font's number in the process's registry of live fonts: never 0,
    // never given to another font. Texts that name a font (a painter's
    // state) carry it instead of an address.
    uint64_t Serial() const { return FSerial; }

    TPDFStructure* FStructure = nullptr;  // not owned
    bool FCompress = false;
    std::string FName;              // resource name in page /Font dictionaries
    std::string FFontName;          // base font name as the loader settles it
    std::string FFontFamily;        // family without subset tag
    TPDFIndRef* FIndRef = nullptr;  // the font dictionary; belongs to the structure
    TPDFFontType FFontType = ftUnknown;
    bool FIsEmbedded = false;
    bool FIsSubsetted = false;
    bool FHasDescendantFont = false;
    bool FCanUpdate = false;
    int32_t FAscent = 0, FDescent = 0, FAscentTM = 0, FDescentTM = 0;
    int32_t FInternalLeading = 0, FExternalLeading = 0, FHeight = 0, FAveCharWidth = 0;
    TPDFFontBound FBound;

    // Resolvers used while a loaded font is read: references go through
    // OnFindObject when assigned, and decoded stream data reached through a
    // reference is bracketed by the two crypt hooks.
    TPDFFindObjectEvent OnFindObject;
    TPDFCryptStreamEvent OnDecrypt;
    TPDFCryptStreamEvent OnEncrypt;

    // ---- Loaders: exactly one runs on a new font; False frees it ----
    virtual void NewStandardFont(std::string_view BaseFont, int32_t FontIndex) {}
    virtual bool NewTrueTypeFont(std::string_view BaseFont, bool Embed, bool Force,
                                 bool LoadKernPairs) {
        return false;
    }
    virtual bool NewSubsettedTrueTypeFont(std::string_view FontName,
                                          std::u16string_view SubsetChars, int32_t Options,
                                          bool Update, int32_t Charset, bool Embed) {
        return false;
    }
    virtual bool NewTrueTypeFontFromStream(TStream& Source) { return false; }
    virtual bool NewOpenTypeFont(TStream& Source) { return false; }
    virtual bool NewSubsettedFont(std::string_view FontName, int32_t CharSet,
                                  std::u16string_view SubsetChars, bool Scaled) {
        return false;
    }
    virtual bool NewType1Font(std::u16string_view FileName) { return false; }
    virtual bool NewCJKFont(int32_t CJKFontID) { return false; }
    virtual bool NewPackagedFont(std::u16string_view FontPack) { return false; }
    virtual void PopulateFromIndRef(TPDFIndRef* IndRef) {}

    // ---- What the content writer and the document ask of a font ----
    virtual int32_t CharWidth(int32_t AChar) { return 0; }
    virtual std::string GetCharacterCodes(std::u16string_view Text) { return {}; }
    virtual std::u16string FixWideText(std::u16string_view Source) {
        return std::u16string(Source);
    }
    virtual int32_t GetKernAmount(char16_t C1, char16_t C2) const { return 0; }
    // The font that draws C: this one, or, for a character this font's own
    // codes cannot reach, a font over the same embedded program that can. A
    // writer drawing with the other font names it in its page's resources
    // once it has written the other font's codes.
    virtual TPDFFontBase* FontFor(char16_t C) { return this; }
    virtual void AddToSubset(std::u16string_view S, bool UpdateWidths) {}
    // The character a glyph index stands for; 0xFFFF when there is none.
    virtual uint16_t GetGIDToCID(int32_t GID) const { return 0xFFFF; }
    // Rebuilds the embedded subset from the characters used so far; the save
    // runs it for every font. Fonts that are not subsets have nothing to do.
    virtual void UpdateSubsettedFont(bool UpdateFontDescriptor) {}
    virtual bool SaveToFile(const std::u16string& FileName) { return false; }

private:
    uint64_t FSerial = 0;
};

// The live font registered under Serial; nullptr for 0, for a number never
// given, and for a font that has been freed.
TPDFFontBase* FindLiveFont(uint64_t Serial);

// Makes the font objects of a document; the fonts library lends its own
// through the engine services.
using TFontFactory =
    std::function<std::unique_ptr<TPDFFontBase>(TPDFStructure* AStructure, std::string_view AName)>;

}  // namespace velmo
