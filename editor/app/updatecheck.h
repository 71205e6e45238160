// The update check: one GET of the maker's update script carrying the program's version, the
// configuration's version and a flag word, and the lines of the reply acted on in order
// (information, error and question boxes, and an address to open). The reply comes over plain
// HTTP and may come from anyone on the way, so it is read into memory with a cap, shown as
// plain text only, and an address is opened only when it is a web page and the person agrees.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class NetworkConfigClass;
class THttpClient;
class UpdateCheckState;

// The update script on the maker's server.
inline constexpr char UpdateScriptAddress[] = "http://www.velmora.example/php/updatechecklite.php3";
// The agent the check announces itself with.
inline constexpr char UpdateCheckAgent[] = "Qor ZEVE Rezevazev Update Check";

// Flags of CheckForNewVersion; the whole word is sent to the server as "flags".
enum : int {
    UpdateCheckNoQuestion = 0x40,  // the person already agreed: no confirmation question
    UpdateCheckIdleFlags = 0x60,   // the offer of the idle pass
    UpdateCheckMenuFlags = 4,      // the Help menu's command
};

// Flags of LoadNetworkConfigFromEngine: which agent text the settings get.
enum : int {
    NetworkAgentGeneral = 1,      // the editor's general agent text
    NetworkAgentUpdateCheck = 2,  // UpdateCheckAgent
};

// Where the check goes and how long it may take; tests point it at a local server.
struct UpdateCheckSettings {
    std::string ScriptAddress = UpdateScriptAddress;
    int TimeLimitMs = 60000;  // the whole check, from sending to the last byte
};
extern UpdateCheckSettings UpdateCheckSetup;

// The largest reply taken, in bytes; a larger one fails the check.
const int MaxReplyBytes = 64 * 1024;
// A server text longer than this many bytes is cut (and ends with "...").
const int MaxServerTextLength = 2000;
// At most this many boxes are shown for one reply; later lines are ignored.
const int MaxReplyBoxes = 5;
// The longest address a reply may ask to open.
const int MaxReplyAddressLength = 2048;

// Fills the network settings from the engine configuration (the network flag word and the
// proxy host, port, user and password) and sets the agent text as the flags say. 0, -1 when
// the configuration cannot be read (the settings are then left as they were).
int LoadNetworkConfigFromEngine(NetworkConfigClass& network, int configuration, int flags);
// Gives the client the agent text and, when the settings enable the proxy, the proxy's host,
// port, user and password; otherwise empties those four. 0.
int ApplyNetworkConfigToHttpClient(NetworkConfigClass& network, THttpClient& client);

// The script address with "?version=", "&configversion=" and "&flags=" appended.
std::string UpdateCheckRequestAddress(const std::string& configurationVersion, int flags);
// The reply's lines: CR LF, LF and a lone CR each end a line; a final line end adds no line.
std::vector<std::string> SplitReplyLines(const std::string& reply);
// A text of the server as a box may show it: control characters removed, cut when too long.
std::string ServerTextForBox(const std::string& text);
// True for an absolute http or https address with a host, no blanks, control characters or
// bytes outside ASCII, and at most MaxReplyAddressLength characters.
bool IsWebPageAddress(const std::string& address);

// Acts on the reply's lines in order (boxes owned by the window). The number of boxes shown.
int ProcessUpdateReply(uint32_t ownerWindow, const std::vector<std::string>& lines);

// The whole check: the confirmation question (unless UpdateCheckNoQuestion), the progress
// window, the request, the reply or the failure box. A day is stored only when a reply
// with at least one line arrived. Always 1; a call while a check runs does nothing.
int CheckForNewVersion(UpdateCheckState& state, uint32_t ownerWindow, int flags);
