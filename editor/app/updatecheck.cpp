// The update check: the request, the network settings, and the reply acted on line by line.
#include "editor/app/updatecheck.h"

#include <memory>

#include "editor/app/enginebinding.h"
#include "editor/app/prgupdatecheck.h"
#include "editor/app/storehelpers.h"
#include "editor/app/updatecheckform.h"
#include "engine/configoptions.h"
#include "engine_api/valueids.h"
#include "net/envproxy.h"
#include "net/httpclient.h"
#include "net/httpfuncs.h"
#include "platform/classes/streams.h"
#include "platform/uiservice.h"
#include "platform/visual/forms.h"

using namespace qor::platform;

UpdateCheckSettings UpdateCheckSetup;

namespace {

// SaveLastUpdateCheck: make today the last check.
const int StoreTodayFlag = 0x10;

const char ContinueCaption[] = "ZEVE Rezevazev: Continue With The Update Check?";
const char ContinueText[] =
    "This feature requires a connection to Velmora' server in order to receive any update information about "
    "the version of Qor ZEVE Rezevazev Lite that you are using. You must be connected to the Internet in "
    "order for this feature to work. Do you want to continue?";
const char InfoCaption[] = "ZEVE Rezevazev: Update Check Information Message";
const char ErrorCaption[] = "ZEVE Rezevazev: Update Check Error Message";
const char QuestionCaption[] = "ZEVE Rezevazev: Update Check Question";
const char FailedCaption[] = "ZEVE Rezevazev: Update Check Failed";
const char FailedAdvice[] =
    "\n\nYou may want to try again later and/or check your network connection and proxy settings.";
const char OpenPageCaption[] = "ZEVE Rezevazev: Open Web Page?";
const char RefusedCaption[] = "ZEVE Rezevazev: Address Not Opened";

const char InfoPrefix[] = "DISPLAYINFOMESSAGE=";
const char ErrorPrefix[] = "DISPLAYERRORMESSAGE=";
const char QuestionPrefix[] = "DISPLAYQUESTIONMESSAGE=";
const char GotoPrefix[] = "GOTOURL=";

// When the line starts with the prefix (in any case), its rest.
bool startsWith(const std::string& line, const char* prefix, std::string& rest)
{
    size_t i = 0;
    for (; prefix[i]; ++i) {
        if (i >= line.size()) return false;
        char c = line[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != prefix[i]) return false;
    }
    rest = line.substr(i);
    return true;
}

std::string trimmed(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

bool hasPrefixNoCase(const std::string& s, const char* prefix)
{
    std::string rest;
    std::string upper;
    for (const char* p = prefix; *p; ++p) upper += static_cast<char>(*p >= 'a' && *p <= 'z' ? *p - 32 : *p);
    return startsWith(s, upper.c_str(), rest);
}

// Why a reply that arrived whole is no answer of the update script, or an empty text when it is
// one. The script answers lines of text; a page in its place (a proxy's or a network's sign-in
// page) or binary data, with no command of the script in it, means the check never reached the
// script, so it must not count as a check made.
std::string unreadableReplyReason(const std::string& reply, const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        for (const char* prefix : {InfoPrefix, ErrorPrefix, QuestionPrefix, GotoPrefix})
            if (hasPrefixNoCase(line, prefix)) return {};
    for (unsigned char c : reply)
        if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7f)
            return "The server's answer is not an update reply: it holds binary data.";
    const size_t first = reply.find_first_not_of(" \t\r\n");
    if (first != std::string::npos && reply[first] == '<')
        return "The server's answer is not an update reply: it is a web page.";
    return {};
}

// Where the client's proxy listens, as the client reads its proxy setting.
std::string proxyPlace(const THttpClient& client)
{
    std::string proto, user, pass, host, port, path;
    ParseURL(client.Proxy, proto, user, pass, host, port, path);
    return host + ":" + (port.empty() ? client.ProxyPort : port);
}

}  // namespace

int LoadNetworkConfigFromEngine(NetworkConfigClass& network, int configuration, int flags)
{
    if (configuration < 0 || !EngineApi.QorGetInteger || !EngineApi.QorGetString) return -1;
    int32_t word = 0;
    if (EngineApi.QorGetInteger(configuration, qorapi::ValueNetworkFlags, &word) < 0) return -1;
    network.Flags = static_cast<uint32_t>(word);
    const auto text = [&](int id, StrStore& to) {
        const char* s = EngineApi.QorGetString(configuration, id);
        to.setString(s ? s : "");
    };
    text(qorapi::ValueProxyHost, network.ProxyHost);
    text(qorapi::ValueProxyPort, network.ProxyPort);
    text(qorapi::ValueProxyUser, network.ProxyUser);
    text(qorapi::ValueProxyPassword, network.ProxyPassword);
    if (flags & NetworkAgentGeneral)
        network.UserAgent.setString(getUserAgentText(1));
    else if (flags & NetworkAgentUpdateCheck)
        network.UserAgent.setString(UpdateCheckAgent);
    return 0;
}

int ApplyNetworkConfigToHttpClient(NetworkConfigClass& network, THttpClient& client)
{
    client.Agent = network.UserAgent.getString();
    const bool proxy = (network.Flags & NetworkBits::EnableProxy) != 0;
    client.Proxy = proxy ? network.ProxyHost.getString() : "";
    client.ProxyPort = proxy ? network.ProxyPort.getString() : "";
    client.ProxyUsername = proxy ? network.ProxyUser.getString() : "";
    client.ProxyPassword = proxy ? network.ProxyPassword.getString() : "";
    return 0;
}

std::string UpdateCheckRequestAddress(const std::string& configurationVersion, int flags)
{
    std::string address = UpdateCheckSetup.ScriptAddress;
    address += "?version=";
    address += encodeURL(EditorVersionText).getString();
    address += "&configversion=";
    address += encodeURL(configurationVersion.c_str()).getString();
    address += "&flags=" + std::to_string(flags);
    return address;
}

std::vector<std::string> SplitReplyLines(const std::string& reply)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < reply.size(); ++i) {
        if (reply[i] != '\r' && reply[i] != '\n') continue;
        lines.push_back(reply.substr(start, i - start));
        if (reply[i] == '\r' && i + 1 < reply.size() && reply[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < reply.size()) lines.push_back(reply.substr(start));
    return lines;
}

std::string ServerTextForBox(const std::string& text)
{
    std::string clean;
    clean.reserve(std::min<size_t>(text.size(), MaxServerTextLength));
    bool cut = false;
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) continue;
        if (clean.size() >= static_cast<size_t>(MaxServerTextLength)) {
            cut = true;
            break;
        }
        clean += static_cast<char>(c);
    }
    if (cut) {
        // Never end inside a UTF-8 sequence.
        size_t end = clean.size();
        while (end > 0 && (static_cast<unsigned char>(clean[end - 1]) & 0xC0) == 0x80) --end;
        if (end > 0 && static_cast<unsigned char>(clean[end - 1]) >= 0xC0) --end;
        clean.resize(end);
        clean += "...";
    }
    return clean;
}

bool IsWebPageAddress(const std::string& address)
{
    if (address.empty() || address.size() > static_cast<size_t>(MaxReplyAddressLength)) return false;
    for (unsigned char c : address)
        if (c <= 0x20 || c >= 0x7f) return false;
    size_t hostStart;
    if (hasPrefixNoCase(address, "http://"))
        hostStart = 7;
    else if (hasPrefixNoCase(address, "https://"))
        hostStart = 8;
    else
        return false;
    const size_t hostEnd = address.find_first_of("/?#", hostStart);
    const std::string authority =
        address.substr(hostStart, hostEnd == std::string::npos ? hostEnd : hostEnd - hostStart);
    const size_t at = authority.rfind('@');
    const std::string host = at == std::string::npos ? authority : authority.substr(at + 1);
    return !host.empty() && host[0] != ':';
}

int ProcessUpdateReply(uint32_t ownerWindow, const std::vector<std::string>& lines)
{
    int boxes = 0;
    const auto box = [&](const std::string& caption, const std::string& text, unsigned flags) {
        ++boxes;
        return uiService().messageBox(ownerWindow, caption, text, flags | MB_SETFOREGROUND);
    };
    for (size_t i = 0; i < lines.size() && boxes < MaxReplyBoxes; ++i) {
        std::string rest;
        if (startsWith(lines[i], InfoPrefix, rest)) {
            box(InfoCaption, ServerTextForBox(rest), MB_OK | MB_ICONINFORMATION);
        } else if (startsWith(lines[i], ErrorPrefix, rest)) {
            box(ErrorCaption, ServerTextForBox(rest), MB_OK | MB_ICONERROR);
        } else if (startsWith(lines[i], QuestionPrefix, rest)) {
            // No skips the line the question is about.
            if (box(QuestionCaption, ServerTextForBox(rest), MB_YESNO | MB_ICONQUESTION) != IDYES) ++i;
        } else if (startsWith(lines[i], GotoPrefix, rest)) {
            const std::string address = trimmed(rest);
            if (!IsWebPageAddress(address)) {
                box(RefusedCaption,
                    "The update server asked to open something that is not a web page, so it was not "
                    "opened:\n\n" +
                        ServerTextForBox(address),
                    MB_OK | MB_ICONWARNING);
                continue;
            }
            const std::string question = "The update server asks to open this web page:\n\n" + address +
                                         "\n\nDo you want to open it in your web browser?";
            if (box(OpenPageCaption, question, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES)
                openWithShell(ownerWindow, address.c_str());
        }
    }
    return boxes;
}

int CheckForNewVersion(UpdateCheckState& state, uint32_t ownerWindow, int flags)
{
    // The request pumps messages, so the Help command can be chosen again meanwhile.
    static bool running = false;
    if (running || Application->Terminated()) return 1;
    if (!(flags & UpdateCheckNoQuestion) &&
        uiService().messageBox(ownerWindow, ContinueCaption, ContinueText,
                               MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND) != IDYES)
        return 1;
    running = true;

    auto form = std::make_unique<TUpdateCheckForm>(nullptr);
    form->Show();
    THttpClient http(nullptr);
    if (state.Network) ApplyNetworkConfigToHttpClient(*state.Network, http);
    http.URL = UpdateCheckRequestAddress(state.ConfigurationVersion.getString(), flags);
    http.Agent = UpdateCheckAgent;
    http.MaxBodySize = MaxReplyBytes;
    // Without a proxy of the engine's options, the one the desktop's session names.
    std::string proxyNote;
    std::string proxyProblem;
    if (!http.Proxy.empty()) {
        proxyNote = "\n\nThe request went through the proxy " + proxyPlace(http) +
                    " of the validator engine's network options.";
    } else {
        const EnvironmentProxy proxy = UseEnvironmentProxy(http);
        proxyProblem = proxy.problem;
        if (proxy.used() && proxyProblem.empty())
            proxyNote = "\n\nThe request went through the proxy " + proxy.place() + " named by " +
                        proxy.variable + ".";
    }
    TStringStream reply;

    bool cancelled = false;
    bool timedOut = false;
    form->OnStop = [&](bool deadline) {
        (deadline ? timedOut : cancelled) = true;
        http.Abort();
    };
    form->StartDeadline(UpdateCheckSetup.TimeLimitMs);
    // A failure names the status code first, then what went wrong. The code is left out when
    // the client only stands in with it for its own failures (a refused connection, a reply cut
    // short), which would read as the server's "not found", and when the reply came whole but
    // was no update reply, whose success code would read as the code of the failure.
    const auto failure = [&](const std::string& what, bool withStatus) {
        std::string text = "Failed: ";
        if (withStatus && !http.EndedByClient() && http.StatusCode() > 0)
            text += std::to_string(http.StatusCode()) + " ";
        uiService().messageBox(ownerWindow, FailedCaption, text + what + proxyNote + FailedAdvice,
                               MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    };

    // The request runs while the program goes on taking input; leaving the program ends it at
    // once, without a word: nobody is there to read one.
    bool leaving = false;
    if (proxyProblem.empty()) {
        http.ReceiveStream = &reply;
        try {
            http.GetASync();
            while (http.State() != httpReady) {
                if (Application->Terminated()) {
                    leaving = true;
                    http.Abort();
                    break;
                }
                NetWaitForEvents(100);
            }
        } catch (...) {
            // What failed is told as the request's failure.
            http.Abort();
        }
        http.ReceiveStream = nullptr;
    }
    form->OnStop = nullptr;
    form->Hide();
    if (leaving || cancelled) {
        // Nothing to tell.
    } else if (!proxyProblem.empty()) {
        failure(proxyProblem, false);
    } else if (timedOut) {
        failure(
            "No complete answer within " + std::to_string(UpdateCheckSetup.TimeLimitMs / 1000) + " seconds",
            false);
    } else if (http.EndedByClient() || http.StatusCode() >= 400) {
        failure(ServerTextForBox(http.ReasonPhrase()), true);
    } else {
        const std::string text = reply.DataString();
        const std::vector<std::string> lines = SplitReplyLines(text);
        const std::string unreadable = unreadableReplyReason(text, lines);
        if (!unreadable.empty()) {
            failure(unreadable, false);
        } else {
            if (!lines.empty()) state.SaveLastUpdateCheck(StoreTodayFlag);
            ProcessUpdateReply(ownerWindow, lines);
        }
    }
    form.reset();
    running = false;
    return 1;
}
