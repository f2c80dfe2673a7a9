// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

/** The folders and programs the tests reach by path, as the build that made them laid them
    out. A target defines those it uses (cmake/QB4T7SourcePaths.cmake) in one small generated
    file, so that no other file's compile names the clone's folder: those stay in the compiler
    cache for a clone anywhere else.
*/
namespace qb4t7::paths
{
extern const char* const sourceDir; // the source tree
extern const char* const cli; // the qb4t7 tool
extern const char* const lv2Bundle; // the built QB4T7.lv2
extern const char* const vst3Bundle; // the built QB4T7.vst3
extern const char* const standalone; // the built Standalone app
extern const char* const sessionScript; // the Ardour session script
extern const char* const sessionSavedBefore; // an Ardour session the build before saved
extern const char* const fixtures; // saved states of earlier builds
} // namespace qb4t7::paths
