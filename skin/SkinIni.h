// An INI text held in memory as its kept lines plus an index of its section
// headers, answering section and key queries. Reads plain files and files
// packed in the skin archive's container.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/files/Stream.h"

namespace velmo {

class TQuickIni {
public:
    using TStrings = std::vector<std::u16string>;

    void LoadFromStream(TStream* Stream);
    void LoadFromFile(const std::u16string& aname);
    void LoadFromZip(const std::u16string& aname);
    void SaveToStream(TStream* Stream);
    void SaveToFile(const std::u16string& aname);
    void SavetoZip(const std::u16string& aname);

    std::u16string ReadString(const std::u16string& Section, const std::u16string& Ident,
                              const std::u16string& Default);
    int32_t ReadInteger(const std::u16string& Section, const std::u16string& Ident,
                        int32_t Default);
    bool ReadBool(const std::u16string& Section, const std::u16string& Ident, bool Default);
    // The list fillers raise when Strings is null.
    void ReadSection(const std::u16string& Section, TStrings* Strings);
    void ReadSections(TStrings* Strings);
    void ReadSectionValues(const std::u16string& Section, TStrings* Strings);
    void WriteString(const std::u16string& Section, const std::u16string& Ident,
                     const std::u16string& Value);
    void WriteInteger(const std::u16string& Section, const std::u16string& Ident, int32_t Value);
    void WriteBool(const std::u16string& Section, const std::u16string& Ident, bool Value);
    void DeleteKey(const std::u16string& Section, const std::u16string& Ident);
    void EraseSection(const std::u16string& Section);
    void Clear();
    void RebuildSections();

    const std::u16string& FileName() const { return FFileName; }
    void SetFileName(const std::u16string& Value) {
        if (Value != FFileName) FFileName = Value;
    }
    bool AutoSaveLoad() const { return FAuto; }
    void SetAutoSaveLoad(bool Value) { FAuto = Value; }
    const TStrings& IniFile() const { return FIniFile; }
    void SetIniFile(const TStrings& Lines);

    // The section headers as found (with brackets), each with the index of
    // its line in the kept lines, in file order.
    const std::vector<std::pair<std::u16string, int>>& Sections() const { return FSections; }

private:
    // The entry of FSections of the section, -1 when there is none.
    int FindSection(const std::u16string& Section) const;
    // First and one-past-last line of the section of entry S.
    std::pair<int, int> SectionLines(int S) const;
    // Shifts the headers after line At by Delta after a line was added or
    // removed there.
    void ShiftSections(int At, int Delta);
    void RebuildIndex();

    bool FAuto = false;
    std::u16string FFileName;
    TStrings FIniFile;
    std::vector<std::pair<std::u16string, int>> FSections;
    // Upper-case-folded header text -> first entry of FSections of that text.
    std::unordered_map<std::u16string, int> FIndex;
};

}  // namespace velmo
