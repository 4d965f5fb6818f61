// Small helpers shared by the library-interface tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "api/VelmoPDFImpl.h"
#include "platform/files/WideFile.h"

namespace vpltest {

// A file path as the library's wide file-name arguments take it.
inline std::u16string Wide(const std::filesystem::path& P) {
    return velmo::FileSystemNameToWide(P.string());
}

// The body of a stream object: its dictionary entries, the length and the data.
inline std::string StreamObject(const std::string& Dict, const std::string& Data) {
    return "<< " + Dict + " /Length " + std::to_string(Data.size()) + " >>\nstream\n" + Data +
           "\nendstream";
}

// A command line for a tool that takes the file last and a password, when
// there is one, as --password=.
inline std::vector<std::string> WithPassword(std::vector<std::string> Argv,
                                             const std::string& Password,
                                             const std::filesystem::path& File) {
    if (!Password.empty()) Argv.push_back("--password=" + Password);
    Argv.push_back(File.string());
    return Argv;
}

// Gives the selected document Pages pages (adding blank ones), page n
// 100 + n wide, so that their order can be read back from the widths.
inline void MakePages(velmo::TVelmoPDFImpl& Lib, int32_t Pages) {
    if (Pages > 1) {
        ASSERT_EQ(Lib.NewPages(Pages - 1), Pages);
    }
    for (int32_t p = 1; p <= Pages; ++p) {
        ASSERT_EQ(Lib.SelectPage(p), 1);
        ASSERT_EQ(Lib.SetPageDimensions(100 + p, 200), 1);
    }
}

}  // namespace vpltest
