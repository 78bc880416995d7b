#pragma once

// The command line of `quorlen-cli compose`: the settings' options come from the settings
// table, the options of a run (where pages go, how many threads, ...) are declared here.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sourcelist/picks.h"
#include "sourcelist/sorting.h"
#include "strip/stripsettings.h"

namespace quorlen::cli {

// An option of a run rather than of the pages' look.
struct RunOption {
    std::string_view option;
    std::string_view alias;
    std::string_view metavar;  // empty for an option without a value
    std::string_view help;
    std::span<const std::string_view> choices{};  // the values it takes, when it names them
};
std::span<const RunOption> runOptions();

// The settings a run starts from: the window's defaults, except that image maps link to the
// photographs by their path from the map's folder, as archives written elsewhere need.
StripSettings commandLineDefaults();

struct ComposeRequest {
    StripSettings settings = commandLineDefaults();
    std::vector<std::string> unknownSettings;  // names in the settings file that are none
    std::string settingsFile;
    std::string output = "strip.jpg";
    bool map = false;
    int jobs = 1;
    std::string jobsNote;  // how --jobs was taken where it asks for more than the processors
    bool quiet = false;
    bool countOnly = false;
    std::optional<std::string> pageRange;
    std::optional<SortOrder> sort;
    PickFilter picks;  // only the photographs it keeps are composed
    bool reverse = false;
    std::vector<std::string> paths;
    bool help = false;
};

// The request that compose's arguments make, with `processors` threads at most. A settings file
// is read first, so that the options given beside it win; "--" ends the options. Throws Error
// with a message naming the option and what it takes.
ComposeRequest parseComposeArguments(const std::vector<std::string>& args, int processors);

// The first and last page of a --pages range ("A-B" or "N") of a run of `pages` pages. Throws
// Error naming what it takes.
std::pair<int, int> pageRange(const std::string& text, int pages);

// The command most like a mistyped one, or nothing when none is near.
std::string closestCommand(std::string_view typed);

// The whole of --help.
std::string usageText();

}  // namespace quorlen::cli
