# Sourced by the build scripts: when ccache is installed (scripts/install-deps.sh installs it),
# every compile goes through it, with the cache outside the clone (~/.cache/qb4t7-ccache unless
# CCACHE_DIR says otherwise), so a second run on the same machine, from this clone or from
# another one anywhere else, reuses the first one's work. QB4T7_CCACHE=0 turns it off.
# ccache's settings are set here, so no machine needs a configuration file of its own:
#   - paths under the clone are hashed relative to it, so a clone elsewhere hits; the build maps
#     the clone's folder out of the file names it compiles in (-ffile-prefix-map, as Debian's
#     package build does too), and that option is left out of the hash;
#   - the build folder's path is left out of the hash (debug information then names the folder
#     of the run that filled the cache, which only a debugger reads);
#   - precompiled headers are cached too (their time macros are not used);
#   - the locale is the package build's (below);
#   - the depend mode: ccache takes a file's headers from the compiler's own dependency list
#     instead of running the preprocessor over every file it has not seen, which would cost a
#     first run (an empty cache) minutes of parsing the framework's headers once more per file.
# Needs the clone's root in $root.
if [ "${QB4T7_CCACHE:-1}" != 0 ] && command -v ccache >/dev/null; then
    export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/qb4t7-ccache}
    export CCACHE_BASEDIR=$root
    export CCACHE_NOHASHDIR=1
    export CCACHE_DEPEND=1
    export CCACHE_IGNOREOPTIONS="-ffile-prefix-map=*"
    export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-10G}
    # ccache hashes the locale. Debian's package build compiles with LC_ALL=C.UTF-8 (debhelper
    # sets it for ninja), so every build here does too: the packages' build then finds the
    # ordinary build's objects (scripts/configure.sh builds with the packages' flags).
    export LC_ALL=C.UTF-8
    export CMAKE_C_COMPILER_LAUNCHER=ccache
    export CMAKE_CXX_COMPILER_LAUNCHER=ccache
    qb4t7_launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
else
    qb4t7_launcher=(-DCMAKE_C_COMPILER_LAUNCHER= -DCMAKE_CXX_COMPILER_LAUNCHER=)
fi
