# Post-build step for the LV2 bundle: declare the plug-in a compressor (and a project, which
# the maintainer and release JUCE writes belong to), name its licence, give the maintainer's
# e-mail address its mailto: scheme (written bare, hosts read it as a file beside the bundle),
# and drop the presets without a name (the plug-in's one unnamed program, which hosts list as
# a blank entry and which holds nothing to load).
# Idempotent, so rebuilding an unchanged bundle leaves the description as it is.
if(NOT BUNDLE_DIR)
    message(FATAL_ERROR "BUNDLE_DIR not set")
endif()

set(ttl "${BUNDLE_DIR}/dsp.ttl")
set(manifest "${BUNDLE_DIR}/manifest.ttl")
foreach(file "${ttl}" "${manifest}")
    if(NOT EXISTS "${file}")
        message(FATAL_ERROR "No ${file}")
    endif()
endforeach()

file(READ "${ttl}" text)
set(patched "${text}")
if(NOT patched MATCHES "lv2:CompressorPlugin")
    string(REPLACE "a lv2:Plugin ;" "a lv2:Plugin, lv2:CompressorPlugin ;\n\tdoap:license <http://spdx.org/licenses/GPL-3.0-or-later> ;" patched "${patched}")
    if(patched STREQUAL text)
        message(FATAL_ERROR "dsp.ttl has no 'a lv2:Plugin ;' declaration to extend")
    endif()
    if(NOT patched MATCHES "@prefix doap:")
        set(patched "@prefix doap: <http://usefulinc.com/ns/doap#> .\n${patched}")
    endif()
endif()
if(NOT patched MATCHES "doap:Project")
    string(REPLACE "lv2:CompressorPlugin ;" "lv2:CompressorPlugin, doap:Project ;" patched "${patched}")
endif()
string(REGEX REPLACE "foaf:mbox <([^:>]+@[^>]+)>" "foaf:mbox <mailto:\\1>" patched "${patched}")
if(NOT patched STREQUAL text)
    file(WRITE "${ttl}" "${patched}")
endif()

file(READ "${manifest}" text)
string(REGEX REPLACE "<[^>\n]*>\n\ta pset:Preset ;\n\tlv2:appliesTo <[^>\n]*> ;\n\trdfs:label \"\" ;\n[^\n]*\n\n?" "" patched "${text}")
if(NOT patched STREQUAL text)
    file(WRITE "${manifest}" "${patched}")
endif()
