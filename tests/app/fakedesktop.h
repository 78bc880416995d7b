#pragma once

#include <QApplication>
#include <deque>
#include <map>

#include "desktop/desktop.h"

namespace quorlen::testing_support {

// Records what the window asks of the desktop and answers as the test tells it; it never opens
// a dialog, a browser or another program.
class FakeDesktop final : public DesktopServices {
public:
    void showMessage(const std::string& text) override { messages.push_back(text); }
    void showError(const std::string& text) override { errors.push_back(text); }
    bool confirm(const std::string& text, const std::string& caption) override {
        confirmations.push_back(caption + ": " + text);
        return confirmAnswer;
    }
    std::optional<RasterFont> chooseFont(const RasterFont& initial) override {
        fontAsked = initial;
        return fontAnswer;
    }
    std::optional<Colour> chooseColour(Colour) override { return colourAnswer; }
    std::optional<std::string> chooseOpenFile(const std::string&,
                                              const std::string& filter) override {
        openFilter = filter;
        return openAnswer;
    }
    std::optional<SaveChoice> chooseSaveFile(const std::string& title, const std::string& filter,
                                             const std::string& initialName,
                                             int initialType) override {
        saveAsked.push_back({title, filter, initialName, initialType});
        if (saveAnswers.empty()) {
            return std::nullopt;
        }
        auto answer = saveAnswers.front();
        saveAnswers.pop_front();
        return answer;
    }
    bool openDocument(const std::string& pathOrAddress) override {
        opened.push_back(pathOrAddress);
        return true;
    }
    ScreenMetrics screenMetrics() override { return {1920, 1080, 508.0, 286.0}; }
    std::string temporaryFolder() override { return temporary; }
    void processEvents() override { ++eventRounds; }
    void copyImage(const Raster& picture) override {
        copied.push_back({picture.width(), picture.height()});
    }
    const SystemColours& systemColours() override { return defaultSystemColours(); }
    void setClipboardFlavours(
        const std::vector<std::pair<std::string, std::string>>& flavours) override {
        clipboard.clear();
        clipboardFileList.clear();
        for (const auto& [format, bytes] : flavours) {
            clipboard[format] = bytes;
        }
    }
    std::optional<std::string> clipboardFlavour(const std::string& format) override {
        const auto it = clipboard.find(format);
        return it == clipboard.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    std::vector<std::string> clipboardFiles() override { return clipboardFileList; }

    std::map<std::string, std::string> clipboard;
    std::vector<std::string> clipboardFileList;

    struct SaveAsk {
        std::string title, filter, initialName;
        int initialType;
    };

    std::vector<std::string> messages, errors, confirmations, opened;
    std::vector<SaveAsk> saveAsked;
    std::deque<SaveChoice> saveAnswers;
    std::vector<SizePair> copied;
    bool confirmAnswer = false;
    std::optional<RasterFont> fontAnswer;
    std::optional<RasterFont> fontAsked;
    std::optional<Colour> colourAnswer;
    std::optional<std::string> openAnswer;
    std::string openFilter;
    std::string temporary = "/tmp";
    int eventRounds = 0;
};

}  // namespace quorlen::testing_support
