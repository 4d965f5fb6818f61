#include "platform/fonts/FontCatalog.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_set>

#include "platform/fonts/CatalogConfig.h"
#include "platform/fonts/FontResources.h"
#include "platform/fonts/FontconfigLibrary.h"
#include "resources/Resources.h"

namespace velmo::platform {

namespace {

std::string_view AliasRules() {
    const auto Rules = Resources::Find(Resources::kFontAliases);
    return Rules ? *Rules : std::string_view();
}

// The content of every <Tag …>…</Tag> inside Text, in order.
std::vector<std::string> Elements(std::string_view Text, std::string_view Tag) {
    std::vector<std::string> Out;
    std::string Open = "<", Close = "</";
    Open += Tag;
    (Close += Tag) += '>';
    for (size_t P = Text.find(Open); P != std::string_view::npos; P = Text.find(Open, P)) {
        P = Text.find('>', P);
        if (P == std::string_view::npos) break;
        ++P;
        const size_t E = Text.find(Close, P);
        if (E == std::string_view::npos) break;
        Out.emplace_back(Text.substr(P, E - P));
        P = E + Close.size();
    }
    return Out;
}

bool SameFamily(std::string_view A, std::string_view B) {
    // fontconfig's own comparison: ASCII case and blanks ignored.
    size_t I = 0, J = 0;
    for (;;) {
        while (I < A.size() && A[I] == ' ') ++I;
        while (J < B.size() && B[J] == ' ') ++J;
        if (I == A.size() || J == B.size()) return I == A.size() && J == B.size();
        auto Low = [](char C) { return C >= 'A' && C <= 'Z' ? char(C - 'A' + 'a') : C; };
        if (Low(A[I]) != Low(B[J])) return false;
        ++I;
        ++J;
    }
}

// SameFamily's key: ASCII lower case, blanks dropped.
std::string FamilyKey(std::string_view Family) {
    std::string Key;
    Key.reserve(Family.size());
    for (char C : Family)
        if (C != ' ') Key.push_back(C >= 'A' && C <= 'Z' ? char(C - 'A' + 'a') : C);
    return Key;
}

// What fontconfig answered, kept for the process: the installed fonts do not
// change under a running document, and asking again costs as much as the
// first time. Guarded by CatalogConfigMutex().
struct TCatalogAnswers {
    std::map<std::string, std::vector<std::string>> Families;   // by language
    std::map<std::string, std::vector<std::string>> FullNames;  // by language
    std::map<std::string, bool> Listed;                         // by FamilyKey
};

TCatalogAnswers& Answers() {
    static TCatalogAnswers* A = new TCatalogAnswers;  // never destroyed: used up to exit
    return *A;
}

std::atomic<bool> GConfigLoaded{false};
std::atomic<uint64_t> GQueries{0};

}  // namespace

std::mutex& CatalogConfigMutex() {
    static std::mutex m;
    return m;
}

TFontconfigUse FontconfigUse() {
    TFontconfigUse U;
    U.Loaded = GConfigLoaded.load();
    U.Queries = GQueries.load();
    return U;
}

const char* CharsetLanguage(int CharSet) {
    switch (CharSet) {
        case ANSI_CHARSET:
            return "en";
        case DEFAULT_CHARSET:
            return "";
        case SHIFTJIS_CHARSET:
            return "ja";
        case HANGUL_CHARSET:
            return "ko";
        case GB2312_CHARSET:
            return "zh-cn";
        case CHINESEBIG5_CHARSET:
            return "zh-tw";
        case GREEK_CHARSET:
            return "el";
        case TURKISH_CHARSET:
            return "tr";
        case HEBREW_CHARSET:
            return "he";
        case ARABIC_CHARSET:
            return "ar";
        case BALTIC_CHARSET:
            return "lt";
        case RUSSIAN_CHARSET:
            return "ru";
        case THAI_CHARSET:
            return "th";
        case EASTEUROPE_CHARSET:
            return "pl";
        default:
            return nullptr;
    }
}

namespace {

// fontconfig's families of a language, each once (the first of a family's
// patterns: fonts of one family may differ in their further, localised
// names); nullptr when fontconfig cannot be initialised. The config lock is
// held by the caller.
const std::vector<std::string>* InstalledFamiliesLocked(const char* Lang) {
    TCatalogAnswers& A = Answers();
    if (auto It = A.Families.find(Lang); It != A.Families.end()) return &It->second;
    FcConfig* Config = CatalogConfig();
    if (!Config) return nullptr;
    std::vector<std::string> Families;
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> Pattern(vfontconfig::FcPatternCreate(),
                                                                    vfontconfig::FcPatternDestroy);
    std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> Objects(
        vfontconfig::ObjectSetOf({FC_FAMILY}), vfontconfig::FcObjectSetDestroy);
    if (Pattern && Objects) {
        if (*Lang)
            vfontconfig::FcPatternAddString(Pattern.get(), FC_LANG,
                                            reinterpret_cast<const FcChar8*>(Lang));
        std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> Set(
            vfontconfig::FcFontList(Config, Pattern.get(), Objects.get()),
            vfontconfig::FcFontSetDestroy);
        std::unordered_set<std::string> Seen;
        for (int I = 0; Set && I < Set->nfont; ++I) {
            FcChar8* Family = nullptr;
            if (vfontconfig::FcPatternGetString(Set->fonts[I], FC_FAMILY, 0, &Family) !=
                    FcResultMatch ||
                !Family)
                continue;
            std::string Name(reinterpret_cast<const char*>(Family));
            if (Seen.insert(Name).second) Families.push_back(std::move(Name));
        }
    }
    return &A.Families.emplace(Lang, std::move(Families)).first->second;
}

}  // namespace

std::vector<std::string> EnumFontFamiliesByCharset(int CharSet) {
    std::vector<std::string> families;
    const char* lang = CharsetLanguage(CharSet);
    if (!lang) return families;
    std::lock_guard<std::mutex> lock(CatalogConfigMutex());
    const std::vector<std::string>* listed = InstalledFamiliesLocked(lang);
    if (!listed) return families;
    std::unordered_set<std::string> seen;
    // Faces added for this process count as installed.
    for (std::string& name : AddedFontFamilies(lang))
        if (seen.insert(name).second) families.push_back(std::move(name));
    families.reserve(families.size() + listed->size());
    for (const std::string& name : *listed)
        if (seen.insert(name).second) families.push_back(name);
    // Names that documents use for fonts we stand in for are listed where
    // their stand-in is, so a search by such a name finds it.
    const size_t installed = families.size();
    for (const TFontAlias& alias : FontAliases()) {
        const bool present = std::any_of(families.begin(), families.begin() + long(installed),
                                         [&](const std::string& f) {
                                             for (const std::string& t : alias.Targets)
                                                 if (SameFamily(f, t)) return true;
                                             return false;
                                         });
        if (present && seen.insert(alias.Name).second) families.push_back(alias.Name);
    }
    if (CharSet == DEFAULT_CHARSET)
        for (const std::string& name : BuiltinFontFamilies())
            if (seen.insert(name).second) families.push_back(name);
    return families;
}

namespace {

// An installed face lists Family among its family names; the config lock is
// held by the caller.
bool FamilyListedLocked(FcConfig* Config, const std::string& Family) {
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> Pattern(vfontconfig::FcPatternCreate(),
                                                                    vfontconfig::FcPatternDestroy);
    if (!Pattern) return false;
    vfontconfig::FcPatternAddString(Pattern.get(), FC_FAMILY,
                                    reinterpret_cast<const FcChar8*>(Family.c_str()));
    std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> Objects(
        vfontconfig::ObjectSetOf({FC_FAMILY}), vfontconfig::FcObjectSetDestroy);
    if (!Objects) return false;
    std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> Set(
        vfontconfig::FcFontList(Config, Pattern.get(), Objects.get()),
        vfontconfig::FcFontSetDestroy);
    return Set && Set->nfont > 0;
}

}  // namespace

bool FontFamilyInstalled(std::string_view Family) {
    if (Family.empty() || Family.find('\0') != std::string_view::npos) return false;
    for (const std::string& Name : AddedFontFamilies(""))
        if (SameFamily(Name, Family)) return true;
    if (IsBuiltinFontFamily(Family)) return true;
    std::lock_guard<std::mutex> Lock(CatalogConfigMutex());
    std::map<std::string, bool>& Listed = Answers().Listed;
    std::string Key = FamilyKey(Family);
    if (auto It = Listed.find(Key); It != Listed.end()) return It->second;
    bool Found = false;
    if (FcConfig* Config = CatalogConfig()) {
        Found = FamilyListedLocked(Config, std::string(Family));
        for (const TFontAlias& Alias : FontAliases()) {
            if (Found) break;
            if (!SameFamily(Alias.Name, Family)) continue;
            for (const std::string& Target : Alias.Targets)
                if ((Found = FamilyListedLocked(Config, Target))) break;
        }
    }
    Listed.emplace(std::move(Key), Found);
    return Found;
}

std::vector<std::string> EnumFontFullNames(int CharSet) {
    const char* lang = CharsetLanguage(CharSet);
    if (!lang) return {};
    std::lock_guard<std::mutex> lock(CatalogConfigMutex());
    std::map<std::string, std::vector<std::string>>& cached = Answers().FullNames;
    if (auto it = cached.find(lang); it != cached.end()) return it->second;
    std::vector<std::string> names;
    FcConfig* config = CatalogConfig();
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(vfontconfig::FcPatternCreate(),
                                                                    vfontconfig::FcPatternDestroy);
    std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(
        vfontconfig::ObjectSetOf({FC_FAMILY, FC_STYLE, FC_FULLNAME}),
        vfontconfig::FcObjectSetDestroy);
    if (config && pattern && objects) {
        if (*lang)
            vfontconfig::FcPatternAddString(pattern.get(), FC_LANG,
                                            reinterpret_cast<const FcChar8*>(lang));
        std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> set(
            vfontconfig::FcFontList(config, pattern.get(), objects.get()),
            vfontconfig::FcFontSetDestroy);
        std::unordered_set<std::string> seen;
        for (int i = 0; set && i < set->nfont; ++i) {
            FcChar8* text = nullptr;
            std::string name;
            if (vfontconfig::FcPatternGetString(set->fonts[i], FC_FULLNAME, 0, &text) ==
                    FcResultMatch &&
                text) {
                name = reinterpret_cast<const char*>(text);
            } else {
                FcChar8* style = nullptr;
                if (vfontconfig::FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &text) !=
                        FcResultMatch ||
                    !text ||
                    vfontconfig::FcPatternGetString(set->fonts[i], FC_STYLE, 0, &style) !=
                        FcResultMatch ||
                    !style)
                    continue;
                name = std::string(reinterpret_cast<const char*>(text)) + " " +
                       reinterpret_cast<const char*>(style);
            }
            if (seen.insert(name).second) names.push_back(std::move(name));
        }
    }
    return cached.emplace(lang, std::move(names)).first->second;
}

FcConfig* CatalogConfig() {
    GQueries.fetch_add(1);
    // Loading the system's fonts is the expensive part: the catalogue and
    // the font resolution share one configuration.
    static std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)> shared(
        []() -> FcConfig* {
            GConfigLoaded.store(true);
            FcConfig* config = vfontconfig::FcInitLoadConfigAndFonts();
            if (!config) return nullptr;
            const std::string rules(AliasRules());
            // Without its rules the catalogue still lists and resolves the
            // installed fonts; only the stand-ins are missing.
            if (!rules.empty())
                vfontconfig::FcConfigParseAndLoadFromMemory(
                    config, reinterpret_cast<const FcChar8*>(rules.c_str()), FcFalse);
            return config;
        }(),
        vfontconfig::FcConfigDestroy);
    return shared.get();
}

const std::vector<TFontAlias>& FontAliases() {
    static const std::vector<TFontAlias> aliases = [] {
        std::vector<TFontAlias> out;
        for (const std::string& block : Elements(AliasRules(), "alias")) {
            std::vector<std::string> names = Elements(block, "family");
            if (names.size() < 2) continue;
            TFontAlias a;
            a.Name = names.front();
            a.Targets.assign(names.begin() + 1, names.end());
            out.push_back(std::move(a));
        }
        return out;
    }();
    return aliases;
}

namespace {

// A path by which this process opens built-in font Resource: an anonymous
// memory file of the process, opened by path like any installed font, made
// once and never closed. Empty when it cannot be made.
std::string MemoryFontFile(int Resource, const char* Name) {
    const auto data = Resources::Find(Resource);
    if (!data || data->empty()) return {};
    const int fd = ::memfd_create(Name, MFD_CLOEXEC);
    if (fd < 0) return {};
    size_t done = 0;
    while (done < data->size()) {
        const ssize_t n = ::write(fd, data->data() + done, data->size() - done);
        if (n <= 0) {
            ::close(fd);
            return {};
        }
        done += size_t(n);
    }
    return "/proc/self/fd/" + std::to_string(fd);
}

// The standard-font families in the order of their resources, four styles
// each: regular, bold, italic, bold italic.
constexpr std::array<const char*, 4> kStandardFamilies = {"Nimbus Mono PS", "Nimbus Sans",
                                                          "Nimbus Roman", "Nimbus Sans Narrow"};
static_assert(kStandardFamilies.size() * 4 == Resources::kStandardFaceCount);

int StandardFamilyIndex(std::string_view Family) {
    for (size_t I = 0; I < kStandardFamilies.size(); ++I)
        if (SameFamily(Family, kStandardFamilies[I])) return int(I);
    return -1;
}

bool Available(int Resource) {
    const auto Data = Resources::Find(Resource);
    return Data && !Data->empty();
}

}  // namespace

const std::string& BuiltinSymbolFontFile() {
    static const std::string path = MemoryFontFile(Resources::kSymbolFont, "velmo-symbol-font");
    return path;
}

const std::vector<std::string>& BuiltinFontFamilies() {
    static const std::vector<std::string> families = [] {
        std::vector<std::string> out;
        for (size_t I = 0; I < kStandardFamilies.size(); ++I)
            if (Available(Resources::kStandardFaceBase + int(I) * 4))
                out.emplace_back(kStandardFamilies[I]);
        // Listed as the standard families are, by its data: the file is
        // made when a font is first drawn from it.
        if (Available(Resources::kSymbolFont)) out.emplace_back(kBuiltinSymbolFamily);
        return out;
    }();
    return families;
}

bool IsBuiltinFontFamily(std::string_view Family) {
    for (const std::string& Name : BuiltinFontFamilies())
        if (SameFamily(Name, Family)) return true;
    return false;
}

std::string BuiltinStandardFontFile(std::string_view Family, bool Bold, bool Italic) {
    const int F = StandardFamilyIndex(Family);
    if (F < 0) return {};
    const int Face = F * 4 + (Bold ? 1 : 0) + (Italic ? 2 : 0);
    static std::array<std::once_flag, Resources::kStandardFaceCount> Once;
    static std::array<std::string, Resources::kStandardFaceCount> Paths;
    std::call_once(Once[size_t(Face)], [Face] {
        Paths[size_t(Face)] =
            MemoryFontFile(Resources::kStandardFaceBase + Face, "velmo-standard-font");
    });
    return Paths[size_t(Face)];
}

}  // namespace velmo::platform
