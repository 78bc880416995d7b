#pragma once

#include <string>
#include <vector>

#include "compose/composer.h"

namespace quorlen {

// What a run tells while it is planned and while it goes. Every call comes on the thread that
// plans or runs it, pages in order (a page's failures and its pageDone before the next page's),
// so that an observer needs no lock. The defaults do nothing.
class RunObserver {
public:
    virtual ~RunObserver() = default;
    // A line that is no photograph's failure: a folder made, an index left alone, a warning of
    // the picks, a message of the layout.
    virtual void note(const std::string&) {}
    // A photograph that is not on its page as its file holds it.
    virtual void failure(const PhotoFailure&) {}
    // Something of a photograph left out that does not keep it off its page (a damaged
    // sidecar, a file read by another reader than its extension names), named with its file.
    virtual void warning(const std::string&) {}
    // A page is done, with the files written for it (none for a PDF's or a printer's page).
    virtual void pageDone(int /*page*/, const std::vector<std::string>& /*written*/) {}
    // A page that could not be written, with the error's message.
    virtual void pageFailed(int /*page*/, const std::string& /*message*/) {}
};

}  // namespace quorlen
