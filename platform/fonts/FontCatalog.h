// Catalogue of the installed fonts by family and Windows character set, over
// fontconfig.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmo::platform {

// Windows character-set numbers the catalogue knows.
enum : int {
    ANSI_CHARSET = 0,
    DEFAULT_CHARSET = 1,
    SHIFTJIS_CHARSET = 128,
    HANGUL_CHARSET = 129,
    GB2312_CHARSET = 134,
    CHINESEBIG5_CHARSET = 136,
    GREEK_CHARSET = 161,
    TURKISH_CHARSET = 162,
    HEBREW_CHARSET = 177,
    ARABIC_CHARSET = 178,
    BALTIC_CHARSET = 186,
    RUSSIAN_CHARSET = 204,
    THAI_CHARSET = 222,
    EASTEUROPE_CHARSET = 238,
};

// The fontconfig language whose fonts make up a character set: "" for
// DEFAULT_CHARSET (every font), nullptr for a set the catalogue does not map.
const char* CharsetLanguage(int CharSet);

// The family names of the installed fonts of a character set, each family
// once: first those of the faces added for this process (FontResources.h),
// then the installed ones (their first name) in fontconfig's order, followed
// by the aliases of the built-in rules whose target is among them and, for
// DEFAULT_CHARSET, the built-in families (BuiltinFontFamilies()). Empty for
// unmapped sets or when fontconfig cannot be initialised. fontconfig's part
// is listed once per process and set.
std::vector<std::string> EnumFontFamiliesByCharset(int CharSet);

// Whether a font family of this name is installed: a face added for this
// process, a built-in family, an installed face with the name among its
// family names (ASCII case and blanks ignored), or a built-in alias whose
// stand-in is installed. A name fontconfig would only substitute is not.
// The built-in families are answered without fontconfig; fontconfig's
// answer for a name is kept for the process.
bool FontFamilyInstalled(std::string_view Family);

// The full names ("Family Style") of the installed faces of a character
// set, each once, in fontconfig's order; a face without a full name gives
// its family and style joined by a space. Empty for unmapped sets or when
// fontconfig cannot be initialised. Listed once per process and set.
std::vector<std::string> EnumFontFullNames(int CharSet);

// The built-in alias rules: each alias with the families it stands for, in
// order of preference.
struct TFontAlias {
    std::string Name;
    std::vector<std::string> Targets;
};
const std::vector<TFontAlias>& FontAliases();

// The family the built-in symbol font answers to.
inline constexpr const char* kBuiltinSymbolFamily = "Symbol";
// A path by which this process opens the built-in symbol font; empty when it
// cannot be made available.
const std::string& BuiltinSymbolFontFile();

// The families whose faces are built into the engine: the faces of the
// standard fonts (Nimbus Mono PS, Nimbus Sans, Nimbus Roman and Nimbus Sans
// Narrow, each in four styles, as fonts-urw-base35 installs them) and the
// symbol font. A page in the standard fonts finds them without fontconfig.
const std::vector<std::string>& BuiltinFontFamilies();
// Whether Family (ASCII case and blanks ignored) is one of them.
bool IsBuiltinFontFamily(std::string_view Family);
// A path by which this process opens the built-in standard-font face of
// Family (ASCII case and blanks ignored) in the style asked for, the same
// file each time; empty for other families (the symbol font included) and
// when the face cannot be made available.
std::string BuiltinStandardFontFile(std::string_view Family, bool Bold, bool Italic);

}  // namespace velmo::platform
