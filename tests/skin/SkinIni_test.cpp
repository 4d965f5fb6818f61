// The in-memory INI: look-ups, number forms, line ends, edits that keep the
// section index in step, and plain and packed files.
#include "skin/SkinIni.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/files/Stream.h"
#include "skin/SkinArchive.h"

namespace velmo {
namespace {

using TStrings = TQuickIni::TStrings;

TQuickIni IniOf(const std::string& Text) {
    TQuickIni Ini;
    TMemoryStream S;
    S.WriteBuffer(Text);
    S.SetPosition(0);
    Ini.LoadFromStream(&S);
    return Ini;
}

std::string SavedText(TQuickIni& Ini) {
    TMemoryStream S;
    Ini.SaveToStream(&S);
    return S.Bytes();
}

// The index an INI keeps equals the one built from its lines.
void ExpectIndexInStep(const TQuickIni& Ini) {
    TQuickIni Fresh;
    Fresh.SetIniFile(Ini.IniFile());
    EXPECT_EQ(Fresh.Sections(), Ini.Sections());
}

const char* const Skin =
    "; comment line\r\n"
    "[Personality]\r\n"
    "  TOPStretch = 1  \r\n"
    "Key = A=B\r\n"
    "Empty=\r\n"
    "Empty=5\r\n"
    "Hex1=0x1F\r\n"
    "Hex2=$1F\r\n"
    "Hex3=1F\r\n"
    "Hex4=0XfF0000Ff\r\n"
    "Big=4294967296\r\n"
    "Low=-2147483648\r\n"
    "Neg=-12\r\n"
    "Plus=+7\r\n"
    "Short=0x\r\n"
    "Note=3 ; comment\r\n"
    "NoValue\r\n"
    "\r\n"
    "[FORM]\r\n"
    "Caption=\xC9t\xE9\r\n"
    "[personality]\r\n"
    "TopStretch=9\r\n";

TEST(QuickIni, Table) {
    TQuickIni Ini = IniOf(Skin);
    struct TCase {
        const char16_t* Section;
        const char16_t* Ident;
        const char16_t* String;  // ReadString with default "-"
        int32_t Integer;         // ReadInteger with default -1
    };
    const TCase Cases[] = {
        // Section and key names in any case; the first header of a name wins.
        {u"personality", u"topstretch", u"1", 1},
        {u"PERSONALITY", u"TopStretch", u"1", 1},
        // The key ends at the first "=".
        {u"Personality", u"Key", u"A=B", -1},
        // The first line of a key decides, even when empty.
        {u"Personality", u"Empty", u"-", -1},
        {u"Personality", u"Hex1", u"0x1F", 31},
        {u"Personality", u"Hex2", u"$1F", 31},
        {u"Personality", u"Hex3", u"1F", -1},
        {u"Personality", u"Hex4", u"0XfF0000Ff", int32_t(0xFF0000FFu)},
        {u"Personality", u"Big", u"4294967296", -1},
        {u"Personality", u"Low", u"-2147483648", INT32_MIN},
        {u"Personality", u"Neg", u"-12", -12},
        {u"Personality", u"Plus", u"+7", 7},
        {u"Personality", u"Short", u"0x", -1},
        // A comment after a value belongs to it.
        {u"Personality", u"Note", u"3 ; comment", -1},
        {u"Personality", u"NoValue", u"-", -1},
        {u"Personality", u"Missing", u"-", -1},
        {u"Nowhere", u"TopStretch", u"-", -1},
        // Windows-1252 text.
        {u"Form", u"Caption", u"\u00C9t\u00E9", -1},
    };
    for (const TCase& C : Cases) {
        EXPECT_EQ(Ini.ReadString(C.Section, C.Ident, u"-"), C.String);
        EXPECT_EQ(Ini.ReadInteger(C.Section, C.Ident, -1), C.Integer);
    }
    EXPECT_TRUE(Ini.ReadBool(u"Personality", u"TopStretch", false));
    EXPECT_FALSE(Ini.ReadBool(u"Personality", u"Missing", false));
    EXPECT_TRUE(Ini.ReadBool(u"Personality", u"Missing", true));

    // Kept lines are trimmed; comments and blank lines are dropped.
    EXPECT_EQ(Ini.IniFile().size(), 20u);
    EXPECT_EQ(Ini.IniFile()[1], u"TOPStretch = 1");
    TStrings List;
    Ini.ReadSections(&List);
    EXPECT_EQ(List, (TStrings{u"Personality", u"FORM", u"personality"}));
    Ini.ReadSection(u"form", &List);
    EXPECT_EQ(List, (TStrings{u"caption"}));
    Ini.ReadSection(u"Personality", &List);
    EXPECT_EQ(List.front(), u"topstretch");
    EXPECT_EQ(List.size(), 14u);  // NoValue has no key
    Ini.ReadSectionValues(u"Personality", &List);
    EXPECT_EQ(List[1], u"Key = A=B");
    EXPECT_THROW(Ini.ReadSection(u"Form", nullptr), std::logic_error);
    EXPECT_THROW(Ini.ReadSections(nullptr), std::logic_error);
    EXPECT_THROW(Ini.ReadSectionValues(u"Form", nullptr), std::logic_error);

    // --- LF, CR LF and CR line ends load the same lines; a NUL ends the text.
    {
        const TQuickIni Lf = IniOf("[a]\nx=1\n\n[b]\ny=2\n");
        const TQuickIni CrLf = IniOf("[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n");
        const TQuickIni Cr = IniOf("[a]\rx=1\r\r[b]\ry=2");
        EXPECT_EQ(Lf.IniFile(), CrLf.IniFile());
        EXPECT_EQ(Cr.IniFile(), CrLf.IniFile());
        EXPECT_EQ(IniOf(std::string("[a]\nx=1\n\0[b]\ny=2\n", 18)).IniFile(),
                  (TStrings{u"[a]", u"x=1"}));
    }

    // --- Edits keep the index in step.
    {
        TQuickIni E = IniOf("[One]\r\na=1\r\n[Two]\r\nb=2\r\n[Three]\r\nc=3\r\n");
        // A new key goes before the next header; the later sections still read.
        E.WriteString(u"one", u"NewKey", u"v");
        EXPECT_EQ(E.IniFile()[2], u"NewKey=v");
        EXPECT_EQ(E.ReadString(u"Two", u"b", u"-"), u"2");
        EXPECT_EQ(E.ReadString(u"One", u"newkey", u"-"), u"v");
        ExpectIndexInStep(E);
        // An existing key is replaced, in the written case.
        E.WriteInteger(u"Two", u"B", -5);
        EXPECT_EQ(E.ReadInteger(u"two", u"b", 0), -5);
        EXPECT_EQ(E.IniFile()[4], u"B=-5");
        // The last section grows at the end; a new section is appended.
        E.WriteBool(u"Three", u"d", true);
        E.WriteString(u"Four", u"e", u"x");
        E.WriteString(u"Five", u"", u"ignored");
        EXPECT_EQ(E.IniFile().back(), u"[Five]");
        EXPECT_EQ(E.ReadString(u"three", u"D", u""), u"1");
        EXPECT_EQ(E.ReadString(u"four", u"e", u""), u"x");
        ExpectIndexInStep(E);
        // DeleteKey removes the first line of the key.
        E.DeleteKey(u"One", u"A");
        EXPECT_EQ(E.ReadString(u"One", u"a", u"-"), u"-");
        EXPECT_EQ(E.ReadString(u"Two", u"b", u"-"), u"-5");
        ExpectIndexInStep(E);
        // EraseSection: an empty line takes a later section's place (and
        // then belongs to the section before); the first section leaves
        // nothing.
        E.EraseSection(u"TWO");
        EXPECT_EQ(E.ReadString(u"Two", u"b", u"-"), u"-");
        EXPECT_EQ(E.ReadString(u"Three", u"c", u"-"), u"3");
        EXPECT_EQ(E.IniFile()[2], u"");
        ExpectIndexInStep(E);
        E.EraseSection(u"One");
        EXPECT_EQ(E.IniFile().front(), u"[Three]");
        E.EraseSection(u"Missing");
        ExpectIndexInStep(E);
        E.ReadSections(&List);
        EXPECT_EQ(List, (TStrings{u"Three", u"Four", u"Five"}));
        EXPECT_EQ(SavedText(E), "[Three]\r\nc=3\r\nd=1\r\n[Four]\r\ne=x\r\n[Five]\r\n");
    }

    // --- Files, plain and packed: save and load again.
    {
        const std::filesystem::path Dir =
            std::filesystem::temp_directory_path() / "vpl-skin-ini-test";
        std::filesystem::create_directories(Dir);
        const std::u16string Plain = (Dir / "plain.ini").u16string();
        const std::u16string Packed = (Dir / "packed.ini").u16string();
        Ini.SaveToFile(Plain);
        Ini.SavetoZip(Packed);
        TQuickIni A, B;
        A.LoadFromFile(Plain);
        B.LoadFromZip(Packed);
        EXPECT_EQ(A.IniFile(), Ini.IniFile());
        EXPECT_EQ(B.IniFile(), Ini.IniFile());
        EXPECT_EQ(B.ReadString(u"Form", u"Caption", u""), u"\u00C9t\u00E9");
        // The packed file is the container: its length, then the stream.
        std::ifstream S(Dir / "packed.ini", std::ios::binary);
        const std::string Bytes((std::istreambuf_iterator<char>(S)),
                                std::istreambuf_iterator<char>());
        const std::string Text = SavedText(Ini);
        EXPECT_EQ(Bytes, PackSkinContainer(Text));
        EXPECT_THROW(A.LoadFromFile((Dir / "missing.ini").u16string()), EStreamError);
        std::filesystem::remove_all(Dir);
    }
}

}  // namespace
}  // namespace velmo
