// Any bytes as INI text: loaded, every section and key found queried, then
// edits chosen by the input's bytes; the section index always equals the one
// built from the lines, written values read back, and the saved text loads
// to the same lines.
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "skin/SkinIni.h"
#include "tests/fuzz/FuzzTargets.h"

namespace velmo::fuzz {

namespace {

void CheckIndex(const TQuickIni& Ini) {
    TQuickIni Fresh;
    Fresh.SetIniFile(Ini.IniFile());
    if (Fresh.Sections() != Ini.Sections()) std::abort();
}

void SkinIni(std::string_view Data) {
    TQuickIni Ini;
    {
        TMemoryStream S;
        S.WriteBuffer(Data);
        S.SetPosition(0);
        Ini.LoadFromStream(&S);
    }
    CheckIndex(Ini);
    for (const std::u16string& Line : Ini.IniFile())
        if (Line.empty() || Line.front() <= u' ' || Line.back() <= u' ' || Line.front() == u';')
            std::abort();

    TQuickIni::TStrings Sections, Keys, Values;
    Ini.ReadSections(&Sections);
    if (Sections.size() != Ini.Sections().size()) std::abort();
    for (size_t S = 0; S < Sections.size() && S < 64; ++S) {
        Ini.ReadSection(Sections[S], &Keys);
        Ini.ReadSectionValues(Sections[S], &Values);
        if (Keys.size() > Values.size()) std::abort();
        for (size_t K = 0; K < Keys.size() && K < 64; ++K) {
            Ini.ReadString(Sections[S], Keys[K], u"-");
            Ini.ReadInteger(Sections[S], Keys[K], -7);
            Ini.ReadBool(Sections[S], Keys[K], true);
        }
    }

    // Edits: each byte from the end picks an operation, a section and a key.
    const size_t Ops = Data.size() < 24 ? Data.size() : 24;
    for (size_t I = 0; I < Ops; ++I) {
        const uint8_t B = uint8_t(Data[Data.size() - 1 - I]);
        Ini.ReadSections(&Sections);
        const std::u16string Section = Sections.empty() || (B & 0x40)
                                           ? u"New" + std::u16string(1, char16_t(u'A' + B % 5))
                                           : Sections[B % Sections.size()];
        Ini.ReadSection(Section, &Keys);
        const std::u16string Key = Keys.empty() || (B & 0x80)
                                       ? u"Key" + std::u16string(1, char16_t(u'a' + B % 7))
                                       : Keys[B % Keys.size()];
        switch (B % 4) {
            case 0: {
                const std::u16string Value = u"v" + std::u16string(1, char16_t(u'0' + B % 10));
                Ini.WriteString(Section, Key, Value);
                if (Ini.ReadString(Section, Key, u"") != Value) std::abort();
                break;
            }
            case 1: {
                const int32_t Value = int32_t(B) * 1000003 - 99;
                Ini.WriteInteger(Section, Key, Value);
                if (Ini.ReadInteger(Section, Key, 0) != Value) std::abort();
                break;
            }
            case 2:
                Ini.DeleteKey(Section, Key);
                break;
            default:
                Ini.EraseSection(Section);
                break;
        }
        CheckIndex(Ini);
    }

    TMemoryStream Saved;
    Ini.SaveToStream(&Saved);
    Saved.SetPosition(0);
    TQuickIni Again;
    Again.LoadFromStream(&Saved);
    std::vector<std::u16string> Kept;
    for (const std::u16string& Line : Ini.IniFile())
        if (!Line.empty()) Kept.push_back(Line);
    if (Again.IniFile() != Kept) std::abort();
}

}  // namespace

VPL_FUZZ_TARGET(skin_ini, SkinIni);

}  // namespace velmo::fuzz
