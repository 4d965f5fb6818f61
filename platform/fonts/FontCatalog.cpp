#include "platform/fonts/FontCatalog.h"

#include <fontconfig/fontconfig.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_set>

#include "platform/fonts/CatalogConfig.h"
#include "platform/fonts/FontResources.h"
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
    const std::string Open = "<" + std::string(Tag), Close = "</" + std::string(Tag) + ">";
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

std::mutex& ConfigMutex() {
    static std::mutex m;
    return m;
}

}  // namespace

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

std::vector<std::string> EnumFontFamiliesByCharset(int CharSet) {
    std::vector<std::string> families;
    const char* lang = CharsetLanguage(CharSet);
    if (!lang) return families;
    std::lock_guard<std::mutex> lock(ConfigMutex());
    FcConfig* config = CatalogConfig();
    if (!config) return families;
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(),
                                                                    &FcPatternDestroy);
    if (!pattern) return families;
    if (*lang) FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>(lang));
    std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(
        FcObjectSetBuild(FC_FAMILY, nullptr), &FcObjectSetDestroy);
    if (!objects) return families;
    std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> set(
        FcFontList(config, pattern.get(), objects.get()), &FcFontSetDestroy);
    if (!set) return families;
    // Fonts of one family may differ in their further (localised) names and
    // then come as separate patterns: keep the first of each family.
    std::unordered_set<std::string> seen;
    // Faces added for this process count as installed.
    for (std::string& name : AddedFontFamilies(lang))
        if (seen.insert(name).second) families.push_back(std::move(name));
    families.reserve(families.size() + size_t(set->nfont));
    for (int i = 0; i < set->nfont; ++i) {
        FcChar8* family = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch || !family)
            continue;
        std::string name(reinterpret_cast<const char*>(family));
        if (seen.insert(name).second) families.push_back(std::move(name));
    }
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
    if (CharSet == DEFAULT_CHARSET && !BuiltinSymbolFontFile().empty() &&
        seen.insert(kBuiltinSymbolFamily).second)
        families.emplace_back(kBuiltinSymbolFamily);
    return families;
}

namespace {

// An installed face lists Family among its family names; the config lock is
// held by the caller.
bool FamilyListedLocked(FcConfig* Config, const std::string& Family) {
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> Pattern(FcPatternCreate(),
                                                                    &FcPatternDestroy);
    if (!Pattern) return false;
    FcPatternAddString(Pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(Family.c_str()));
    std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> Objects(
        FcObjectSetBuild(FC_FAMILY, nullptr), &FcObjectSetDestroy);
    if (!Objects) return false;
    std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> Set(
        FcFontList(Config, Pattern.get(), Objects.get()), &FcFontSetDestroy);
    return Set && Set->nfont > 0;
}

}  // namespace

bool FontFamilyInstalled(std::string_view Family) {
    if (Family.empty() || Family.find('\0') != std::string_view::npos) return false;
    for (const std::string& Name : AddedFontFamilies(""))
        if (SameFamily(Name, Family)) return true;
    if (SameFamily(Family, kBuiltinSymbolFamily) && !BuiltinSymbolFontFile().empty()) return true;
    std::lock_guard<std::mutex> Lock(ConfigMutex());
    FcConfig* Config = CatalogConfig();
    if (!Config) return false;
    if (FamilyListedLocked(Config, std::string(Family))) return true;
    for (const TFontAlias& Alias : FontAliases()) {
        if (!SameFamily(Alias.Name, Family)) continue;
        for (const std::string& Target : Alias.Targets)
            if (FamilyListedLocked(Config, Target)) return true;
    }
    return false;
}

std::vector<std::string> EnumFontFullNames(int CharSet) {
    std::vector<std::string> names;
    const char* lang = CharsetLanguage(CharSet);
    if (!lang) return names;
    std::lock_guard<std::mutex> lock(ConfigMutex());
    FcConfig* config = CatalogConfig();
    if (!config) return names;
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(),
                                                                    &FcPatternDestroy);
    if (!pattern) return names;
    if (*lang) FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>(lang));
    std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(
        FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FULLNAME, nullptr), &FcObjectSetDestroy);
    if (!objects) return names;
    std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> set(
        FcFontList(config, pattern.get(), objects.get()), &FcFontSetDestroy);
    if (!set) return names;
    std::unordered_set<std::string> seen;
    names.reserve(size_t(set->nfont));
    for (int i = 0; i < set->nfont; ++i) {
        FcChar8* text = nullptr;
        std::string name;
        if (FcPatternGetString(set->fonts[i], FC_FULLNAME, 0, &text) == FcResultMatch && text) {
            name = reinterpret_cast<const char*>(text);
        } else {
            FcChar8* style = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &text) != FcResultMatch || !text ||
                FcPatternGetString(set->fonts[i], FC_STYLE, 0, &style) != FcResultMatch || !style)
                continue;
            name = std::string(reinterpret_cast<const char*>(text)) + " " +
                   reinterpret_cast<const char*>(style);
        }
        if (seen.insert(name).second) names.push_back(std::move(name));
    }
    return names;
}

FcConfig* CatalogConfig() {
    // Loading the system's fonts is the expensive part: the catalogue and
    // the font resolution share one configuration.
    static std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)> shared(
        []() -> FcConfig* {
            FcConfig* config = FcInitLoadConfigAndFonts();
            if (!config) return nullptr;
            const std::string rules(AliasRules());
            // Without its rules the catalogue still lists and resolves the
            // installed fonts; only the stand-ins are missing.
            if (!rules.empty())
                FcConfigParseAndLoadFromMemory(
                    config, reinterpret_cast<const FcChar8*>(rules.c_str()), FcFalse);
            return config;
        }(),
        &FcConfigDestroy);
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

const std::string& BuiltinSymbolFontFile() {
    // The font lives in an anonymous memory file of the process, opened by
    // path like any installed font; it is made once and never closed.
    static const std::string path = []() -> std::string {
        const auto data = Resources::Find(Resources::kSymbolFont);
        if (!data || data->empty()) return {};
        const int fd = ::memfd_create("velmo-symbol-font", MFD_CLOEXEC);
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
    }();
    return path;
}

}  // namespace velmo::platform
