// DOS-style names on Linux: the one place where the engine turns a name with a
// drive letter or backslashes into a path.
//
//   - every backslash becomes a slash;
//   - a drive "X:" at the start (A-Z, either case) is replaced by the folder
//     that the host's driveFolder('X') names, or, when the host names none, by
//     `defaultFolder`: for data files the current folder, for the transaction
//     control file the folder of the data file being committed or recovered, so
//     that every station of one shared folder uses one control file
//     ("c:\tarnwell.tcf" -> "<data folder>/tarnwell.tcf");
//     "X:\a\b" and "X:a\b" both become "<folder>/a/b";
//   - a name without a drive keeps its form ("a\b" -> "a/b", "/x" -> "/x").
#pragma once

#include <string>
#include <string_view>

namespace twl {

std::string mapDosName(std::string_view name, std::string_view defaultFolder);

// The folder part of a path ("" -> ".", "/a/b" -> "/a", "b" -> ".").
std::string folderOf(std::string_view path);

// The control file name as a transaction marker of the file at `filePath`
// stores it: its bare name when it lies in the same folder (so that stations
// that mount the folder at different places agree), else the path as given.
std::string markerControlName(std::string_view controlPath, std::string_view filePath);
// The control file path a stored marker name means for the file at `filePath`:
// a bare name lies beside the file; a DOS name is mapped with the file's folder.
std::string controlPathFromMarker(std::string_view stored, std::string_view filePath);

} // namespace twl
