// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#pragma once

#include <juce_core/juce_core.h>

namespace qb4t7::lv2
{
/** The bundle's description, made from the processor's own parameter definitions when
    the bundle is built, so the ports a host reads always match the code that serves them.
*/
class TurtleWriter
{
public:
    /** The plug-ins' binary, the editor's, and the version the plug-in reports, as LV2's minor
        and micro version.
    */
    TurtleWriter (juce::String dspBinaryFileName, juce::String uiBinaryFileName, int minorVersion, int microVersion);

    /** manifest.ttl: both plug-ins and the editor, their binaries and their description file. */
    juce::String manifest() const;

    /** The description of both plug-ins: identity, features, state and every port. */
    juce::String description() const;

    /** The name of the description file the manifest points to. */
    static constexpr const char* descriptionFileName = "QB4T7.ttl";

private:
    juce::String binary;
    juce::String uiBinary;
    int minor = 0;
    int micro = 0;
};
} // namespace qb4t7::lv2
