// What qpdf reports of a file's attachments (`--json --json-key=attachments`),
// read by just enough JSON for its output, for the attachment tests.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Unicode.h"
#include "tests/support/TestSupport.h"

namespace attachment_checks {

struct Json {
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    double number = 0;
    std::string text;
    std::vector<Json> items;
    std::vector<std::pair<std::string, Json>> members;

    const Json* Get(std::string_view Key) const {
        for (const auto& [k, v] : members)
            if (k == Key) return &v;
        return nullptr;
    }
    std::string Text(std::string_view Key) const {
        const Json* J = Get(Key);
        return J && J->kind == String ? J->text : std::string();
    }
};

class JsonReader {
public:
    explicit JsonReader(std::string_view S) : s(S) {}
    bool Read(Json& Out) {
        if (!Value(Out, 0)) return false;
        Skip();
        return at == s.size();
    }

private:
    std::string_view s;
    size_t at = 0;

    void Skip() {
        while (at < s.size() && (s[at] == ' ' || s[at] == '\n' || s[at] == '\r' || s[at] == '\t'))
            ++at;
    }
    bool Literal(std::string_view L) {
        if (s.substr(at, L.size()) != L) return false;
        at += L.size();
        return true;
    }
    bool Str(std::string& Out) {
        if (at >= s.size() || s[at] != '"') return false;
        ++at;
        std::u16string units;
        auto flush = [&] {
            Out += velmo::WideToUTF8(units);
            units.clear();
        };
        while (at < s.size() && s[at] != '"') {
            char c = s[at++];
            if (c != '\\') {
                flush();
                Out += c;
                continue;
            }
            if (at >= s.size()) return false;
            char e = s[at++];
            if (e == 'u') {
                if (at + 4 > s.size()) return false;
                units += static_cast<char16_t>(
                    std::strtoul(std::string(s.substr(at, 4)).c_str(), nullptr, 16));
                at += 4;
                continue;
            }
            flush();
            switch (e) {
                case 'n': Out += '\n'; break;
                case 't': Out += '\t'; break;
                case 'r': Out += '\r'; break;
                case 'b': Out += '\b'; break;
                case 'f': Out += '\f'; break;
                default: Out += e;
            }
        }
        flush();
        if (at >= s.size()) return false;
        ++at;
        return true;
    }
    bool Value(Json& Out, int Depth) {
        if (Depth > 200) return false;
        Skip();
        if (at >= s.size()) return false;
        const char c = s[at];
        if (c == '{' || c == '[') {
            const bool obj = c == '{';
            Out.kind = obj ? Json::Object : Json::Array;
            ++at;
            Skip();
            if (at < s.size() && s[at] == (obj ? '}' : ']')) return ++at, true;
            for (;;) {
                Skip();
                std::string key;
                if (obj) {
                    if (!Str(key)) return false;
                    Skip();
                    if (at >= s.size() || s[at++] != ':') return false;
                }
                Json v;
                if (!Value(v, Depth + 1)) return false;
                if (obj)
                    Out.members.emplace_back(std::move(key), std::move(v));
                else
                    Out.items.push_back(std::move(v));
                Skip();
                if (at < s.size() && s[at] == ',') {
                    ++at;
                    continue;
                }
                if (at < s.size() && s[at] == (obj ? '}' : ']')) return ++at, true;
                return false;
            }
        }
        if (c == '"') {
            Out.kind = Json::String;
            return Str(Out.text);
        }
        if (Literal("null")) return true;
        if (Literal("true") || Literal("false")) {
            Out.kind = Json::Bool;
            return true;
        }
        Out.kind = Json::Number;
        const size_t start = at;
        while (at < s.size() &&
               std::string_view("+-0123456789.eE").find(s[at]) != std::string_view::npos)
            ++at;
        if (at == start) return false;
        Out.number = std::strtod(std::string(s.substr(start, at - start)).c_str(), nullptr);
        return true;
    }
};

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
    const std::vector<std::string> Argv = {"qpdf", "--json", "--json-key=attachments",
                                           File.string()};
    const vpltest::CommandResult R =
        Cached ? vpltest::CachedToolRun(Argv, 60, {File}) : vpltest::RunCommand(Argv, 60);
    if (R.exitCode != 0 && R.exitCode != 3) {
        Q.note = "qpdf cannot read it";
        return Q;
    }
    Json Root;
    if (!JsonReader(R.out).Read(Root)) {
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
