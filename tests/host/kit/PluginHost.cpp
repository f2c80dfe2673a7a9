// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "PluginHost.h"
#include "TolerantXErrors.h"

#include <cstdlib>

namespace qb4t7::host
{
namespace
{
    /** Points HOME at a folder that does not exist for as long as it lives, so that
        JUCE's default LV2 search path ("~/.lv2;/usr/lib/lv2;...") skips the user's folder.
    */
    class ScopedHomeElsewhere
    {
    public:
        // Records whether HOME was set at all, not just its text, so the destructor can unset it
        // rather than leave a value the process never had.
        ScopedHomeElsewhere()
        {
            if (const auto* const home = std::getenv ("HOME"))
            {
                hadHome = true;
                previousHome = home;
            }

            // The folder is never created, so the ~/.lv2 entry of the search path points at
            // nothing.
            const auto nowhere = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                     .getChildFile ("qb4t7-host-without-user-plugins");
            ::setenv ("HOME", nowhere.getFullPathName().toRawUTF8(), 1);
        }

        ~ScopedHomeElsewhere()
        {
            if (hadHome)
                ::setenv ("HOME", previousHome.toRawUTF8(), 1);
            else
                ::unsetenv ("HOME");
        }

    private:
        bool hadHome = false;
        juce::String previousHome;

        JUCE_DECLARE_NON_COPYABLE (ScopedHomeElsewhere)
    };
} // namespace

PluginHost::PluginHost()
{
    // Installed before any format is created, so X errors raised while hosting go to the test's
    // handler.
    test::installTolerantXErrorHandler();

    // The manager owns the released pointer. The raw pointer kept beside it stays valid for as
    // long as formatManager lives.
    auto vst3 = std::make_unique<juce::VST3PluginFormat>();
    vst3Format = vst3.get();
    formatManager.addFormat (vst3.release());

    std::unique_ptr<juce::LV2PluginFormat> lv2;
    {
        // HOME is moved only while the LV2 format is being constructed, and it is restored at the
        // closing brace.
        const ScopedHomeElsewhere homeElsewhere;
        lv2 = std::make_unique<juce::LV2PluginFormat>();
    }
    lv2Format = lv2.get();
    formatManager.addFormat (lv2.release());
}

PluginHost::~PluginHost() = default;

// Call this before loading a URI from that folder; otherwise describe() finds no plug-in for it.
void PluginHost::addLv2Folder (const juce::File& folder)
{
    // Loads every bundle in the folder into the LV2 world; the returned URI list is not needed.
    lv2Format->searchPathsForPlugins (juce::FileSearchPath (folder.getFullPathName()), false, false);
}

juce::AudioPluginFormat& PluginHost::format (const PluginFormatKind kind)
{
    // Any kind other than vst3 maps to LV2.
    return kind == PluginFormatKind::vst3 ? *vst3Format : *lv2Format;
}

juce::OwnedArray<juce::PluginDescription> PluginHost::describe (const PluginFormatKind kind,
                                                                const juce::String& fileOrUri)
{
    juce::OwnedArray<juce::PluginDescription> descriptions;
    format (kind).findAllTypesForFile (descriptions, fileOrUri);
    return descriptions;
}

std::unique_ptr<HostedPlugin> PluginHost::load (const PluginFormatKind kind,
                                                const juce::String& fileOrUri,
                                                const double sampleRate,
                                                const int blockSize,
                                                juce::String& error)
{
    // When a bundle yields several descriptions, only the first is used.
    const auto descriptions = describe (kind, fileOrUri);

    if (descriptions.isEmpty())
    {
        error = formatName (kind) + " host found no plug-in in " + fileOrUri;
        return nullptr;
    }

    auto instance = formatManager.createPluginInstance (*descriptions.getFirst(), sampleRate, blockSize, error);

    if (instance == nullptr)
    {
        // The manager may fail without filling in the error, so a generic message keeps the
        // caller's report from being empty.
        if (error.isEmpty())
            error = formatName (kind) + " host could not instantiate " + fileOrUri;

        return nullptr;
    }

    // The first description is passed into HostedPlugin before descriptions frees its entries on
    // return.
    return std::make_unique<HostedPlugin> (std::move (instance), kind, *descriptions.getFirst());
}
} // namespace qb4t7::host
