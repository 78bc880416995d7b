/*
 * Turns the paths named for a run into a list of photographs, and tests a background picture
 * before use. gatherPhotographs passes each path to refusalOf, which either adds to a shared
 * FileList or returns a reason; the collected files are then filtered through OwnOutputs, so that
 * a run repeated in the same folder does not take its earlier pages as input. Problems with single
 * paths are recorded and the rest go on, whereas an unusable background throws.
 */
#include "run/inputs.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <regex>

#include "picturefiles/loader.h"
#include "picturefiles/registry.h"
#include "raster/error.h"
#include "sourcelist/filelist.h"

namespace quorlen {
namespace {

namespace fs = std::filesystem;

// What the subfolders of a folder that gave nothing hold, for its message.
std::string subfolderNote(const std::string& folder) {
    // Reached only for a folder searched without its subfolders, to tell the user what --recursive
    // would add. The singular wording is kept for an exact count in one subfolder.
    const SubfolderPhotographs held = countSubfolderPhotographs(folder);
    if (held.photographs == 0) {
        return {};
    }
    const std::string count = (held.atLeast ? "at least " : "") + std::to_string(held.photographs);
    return held.subfolders == 1 && !held.atLeast
               ? "; its subfolder holds " + count + " (--recursive takes them)"
               : "; its " + std::to_string(held.subfolders) + " subfolders hold " + count +
                     " (--recursive takes them)";
}

// Why a named path gives no photograph; empty when it gives some. The files of a folder that
// are no regular files go to `passedOver`.
std::string refusalOf(const std::string& path, FileList& files, bool subfolders,
                      std::vector<PhotoFailure>& passedOver) {
    struct stat info {};
    // stat follows symbolic links, so a link is judged by what it points to.
    if (::stat(path.c_str(), &info) != 0) {
        return std::strerror(errno);
    }
    if (S_ISDIR(info.st_mode)) {
        std::error_code error;
        // The listing is opened only for its error, so that a folder that cannot be read is
        // reported with that reason and not as holding no photographs.
        fs::directory_iterator listing(path, error);
        if (error) {
            return error.message();
        }
        // The list may already hold files of earlier paths, so a folder's yield is told by growth:
        // from 5 to 5 is a refusal, from 5 to 8 is not.
        const std::size_t before = files.count();
        std::vector<std::string> special;
        files.AddFolder(path, &special, subfolders);
        // Recorded even when the folder also gives photographs. These entries come before the
        // folder's own refusal and do not count as refused.
        for (std::string& file : special) {
            passedOver.push_back({.path = std::move(file),
                                  .problem = PhotoProblem::LeftOut,
                                  .reason = "not a regular file, left out"});
        }
        if (files.count() > before) {
            return {};
        }
        return subfolders ? "no photographs in this folder or its subfolders"
                          : "no photographs in this folder" + subfolderNote(path);
    }
    if (!S_ISREG(info.st_mode)) {
        return "not a regular file";
    }
    if (!acceptsPhotograph(path)) {
        return "not a photograph (its extension is no photograph format's)";
    }
    files.append(path);
    return {};
}

// The pages and thumbnails that a run writing `output` makes, as a pattern of file names in
// the output's folder.
struct OwnOutputs {
    fs::path folder;
    std::regex names;

    explicit OwnOutputs(const std::string& output) {
        std::error_code error;
        const fs::path target(output);
        // Made absolute first, because a bare file name has an empty parent path. Resolving links
        // and dots then lets two spellings of one folder compare equal.
        folder = fs::weakly_canonical(fs::absolute(target, error).parent_path(), error);
        const std::string extension = fileExtension(output);
        std::string stem = target.filename().string();
        stem.resize(stem.size() - extension.size());
        static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
        const auto quoted = [](const std::string& text) {
            // Puts a backslash before each character special to a regex, so that a stem such as
            // a+b is matched literally.
            return std::regex_replace(text, special, R"(\$&)");
        };
        // With the stem sheet, sheet-12.thumb.jpg matches, but sheet-a.thumb.jpg and
        // sheet.thumb.jpg do not: a hyphen and digits are required.
        names = std::regex(quoted(stem) + R"(-[0-9]+(\.thumb\.jpg|)" + quoted(extension) + ")");
    }

    bool holds(const std::string& file) const {
        const fs::path path(file);
        // The name is tested first, as resolving the folder asks the file system and few files
        // need it.
        if (!std::regex_match(path.filename().string(), names)) {
            return false;
        }
        std::error_code error;
        return fs::weakly_canonical(fs::absolute(path, error).parent_path(), error) == folder;
    }
};

}  // namespace

GatheredPhotographs gatherPhotographs(const std::vector<std::string>& paths,
                                      const std::string& output, bool subfolders) {
    GatheredPhotographs gathered;
    FileList files;
    for (const std::string& path : paths) {
        std::string reason = refusalOf(path, files, subfolders, gathered.leftOut);
        if (!reason.empty()) {
            gathered.leftOut.push_back(
                {.path = path, .problem = PhotoProblem::LeftOut, .reason = std::move(reason)});
            // Counts named paths only, so it can be smaller than leftOut, which also holds the
            // special files found in folders.
            ++gathered.refused;
        }
    }
    // Filtering waits until all paths are gathered, so it covers files named directly as well as
    // those from folders.
    const OwnOutputs own(output);
    std::vector<std::string> skipped;
    for (const std::string& file : files.entries()) {
        if (own.holds(file)) {
            skipped.push_back(file);
        } else {
            gathered.photographs.push_back(file);
        }
    }
    if (!skipped.empty()) {
        gathered.ownOutputs = std::to_string(skipped.size()) +
                              " files left out that are this run's own pages or thumbnails (" +
                              fs::path(skipped.front()).filename().string() +
                              (skipped.size() > 1 ? ", ...)" : ")");
    }
    return gathered;
}

void checkBackgroundPicture(const std::string& fileName) {
    const std::string refused = "The background picture \"" + fileName + "\" cannot be used: ";
    struct stat info {};
    if (::stat(fileName.c_str(), &info) != 0) {
        throw Error(refused + std::strerror(errno));
    }
    if (!S_ISREG(info.st_mode)) {
        throw Error(refused + "not a regular file");
    }
    try {
        // The picture is loaded in full and the result dropped: only a complete load shows that it
        // can be read. An Error is thrown again with the file name in front.
        LoadPictureAsBitmap(fileName);
    } catch (const Error& e) {
        throw Error(refused + e.what());
    }
}

}  // namespace quorlen
