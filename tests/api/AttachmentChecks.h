// What qpdf reports of a file's attachments (`--json --json-key=attachments`),
// for the attachment tests.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Unicode.h"
#include "tests/support/CorpusPeerCommands.h"
#include "tests/support/MiniJson.h"
#include "tests/support/TestSupport.h"

namespace attachment_checks {

using Json = vpltest::JsonValue;

// One attachment as qpdf lists it (strings as UTF-8).
struct Attachment {
    std::string key, preferredName, description, contentsRef;
    std::string checksum, mimeType, creationDate, modDate;  // of the preferred stream
};

struct QpdfAttachments {
    bool usable = false;
    bool clean = false;  // qpdf read the file without warnings
    std::string note;
    std::vector<Attachment> items;  // in qpdf's order
};

inline QpdfAttachments AskQpdf(const std::filesystem::path& File, bool Cached) {
    QpdfAttachments Q;
    const vpltest::TPeerCommand Qpdf = vpltest::QpdfAttachmentsJsonCommand(File);
    const vpltest::CommandResult R = Cached ? vpltest::RunCorpusPeer(Qpdf, File)
                                            : vpltest::RunCommand(Qpdf.argv, Qpdf.timeoutSeconds);
    if (R.exitCode != 0 && R.exitCode != 3) {
        Q.note = "qpdf cannot read it";
        return Q;
    }
    Json Root;
    if (!vpltest::ParseJson(R.out, Root)) {
        Q.note = "qpdf's output does not parse";
        return Q;
    }
    const Json* A = Root.Get("attachments");
    if (A == nullptr || A->kind != Json::Object) {
        Q.note = "no attachment list";
        return Q;
    }
    for (const auto& [Key, V] : A->members) {
        Attachment At;
        At.key = Key;
        At.preferredName = V.Text("preferredname");
        At.description = V.Text("description");
        At.contentsRef = V.Text("preferredcontents");
        if (const Json* Streams = V.Get("streams"); Streams && !Streams->members.empty()) {
            // The stream qpdf prefers: /UF's, else the first.
            const Json* S = Streams->Get("/UF");
            if (S == nullptr) S = &Streams->members.front().second;
            At.checksum = S->Text("checksum");
            At.mimeType = S->Text("mimetype");
            At.creationDate = S->Text("creationdate");
            At.modDate = S->Text("modificationdate");
        }
        Q.items.push_back(std::move(At));
    }
    Q.usable = true;
    Q.clean = R.exitCode == 0;
    return Q;
}

// The names `pdfdetach -list` prints, in its order.
inline std::vector<std::string> PdfdetachNames(const std::filesystem::path& File) {
    std::vector<std::string> Names;
    const vpltest::CommandResult R = vpltest::RunCommand({"pdfdetach", "-list", File.string()}, 60);
    size_t At = 0;
    bool First = true;
    while (At < R.out.size()) {
        size_t Nl = R.out.find('\n', At);
        if (Nl == std::string::npos) Nl = R.out.size();
        const std::string Line = R.out.substr(At, Nl - At);
        At = Nl + 1;
        if (First) {  // "N embedded files"
            First = false;
            continue;
        }
        const size_t Colon = Line.find(": ");
        if (Colon != std::string::npos) Names.push_back(Line.substr(Colon + 2));
    }
    return Names;
}

// A PDF date as qpdf writes it in its JSON: "yyyy-mm-ddThh:mm:ss" and "Z" or
// "+hh:mm"/"-hh:mm"; empty for a date too short to convert.
inline std::string PdfDateToIso(std::string_view D) {
    if (D.substr(0, 2) == "D:") D.remove_prefix(2);
    if (D.size() < 14) return {};
    std::string Out = std::string(D.substr(0, 4)) + "-" + std::string(D.substr(4, 2)) + "-" +
                      std::string(D.substr(6, 2)) + "T" + std::string(D.substr(8, 2)) + ":" +
                      std::string(D.substr(10, 2)) + ":" + std::string(D.substr(12, 2));
    std::string_view Zone = D.substr(14);
    if (Zone.empty() || Zone[0] == 'Z') return Out + "Z";
    if (Zone.size() >= 6) return Out + std::string(Zone.substr(0, 3)) + ":" + std::string(Zone.substr(4, 2));
    return Out;
}

}  // namespace attachment_checks
