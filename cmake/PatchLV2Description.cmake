# Post-build step for the LV2 bundle: declare the plug-in a compressor and name its licence.
# Idempotent, so rebuilding an unchanged bundle leaves the description as it is.
if(NOT BUNDLE_DIR)
    message(FATAL_ERROR "BUNDLE_DIR not set")
endif()

set(ttl "${BUNDLE_DIR}/dsp.ttl")
if(NOT EXISTS "${ttl}")
    message(FATAL_ERROR "No dsp.ttl in ${BUNDLE_DIR}")
endif()

file(READ "${ttl}" text)
if(NOT text MATCHES "lv2:CompressorPlugin")
    string(REPLACE "a lv2:Plugin ;" "a lv2:Plugin, lv2:CompressorPlugin ;\n\tdoap:license <http://spdx.org/licenses/GPL-3.0-or-later> ;" patched "${text}")
    if(patched STREQUAL text)
        message(FATAL_ERROR "dsp.ttl has no 'a lv2:Plugin ;' declaration to extend")
    endif()
    if(NOT patched MATCHES "@prefix doap:")
        set(patched "@prefix doap: <http://usefulinc.com/ns/doap#> .\n${patched}")
    endif()
    file(WRITE "${ttl}" "${patched}")
endif()
