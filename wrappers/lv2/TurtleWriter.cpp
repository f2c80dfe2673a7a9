// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "TurtleWriter.h"

#include "InlineDisplay.h"
#include "PortLayout.h"

#include <cmath>

namespace qb4t7::lv2
{
namespace
{
    constexpr const char* prefixes =
        "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
        "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
        "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
        "@prefix log: <http://lv2plug.in/ns/ext/log#> .\n"
        "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
        "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
        "@prefix pg: <http://lv2plug.in/ns/ext/port-groups#> .\n"
        "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
        "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
        "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
        "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
        "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
        "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
        "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n\n";

    /** A Turtle decimal: always with a point, without trailing zeros beyond the first. */
    juce::String decimal (double value)
    {
        auto text = juce::String (value, 6);

        while (text.endsWithChar ('0') && ! text.endsWith (".0"))
            text = text.dropLastCharacters (1);

        return text == "-0.0" ? juce::String ("0.0") : text;
    }

    juce::String projectUri()
    {
        return juce::String (baseUri) + "#project";
    }

    juce::String quoted (const juce::String& text)
    {
        return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
    }

    /** An LV2 symbol: a C identifier. Parameter IDs are already; anything else is replaced. */
    juce::String symbolFor (const juce::String& id)
    {
        juce::String symbol;

        for (const auto c : id)
            symbol += (juce::CharacterFunctions::isLetterOrDigit (c) && c < 128) ? juce::String::charToString (c) : juce::String ("_");

        if (symbol.isEmpty() || juce::CharacterFunctions::isDigit (symbol[0]))
            symbol = "_" + symbol;

        return symbol;
    }

    /** The LV2 unit, as a name in the units vocabulary, of a plain value's unit. */
    juce::String lv2Unit (const char* unit)
    {
        const juce::String text (unit != nullptr ? unit : "");
        return text == "dB" ? "db" : (text == "%" ? "pc" : juce::String());
    }

    /** What a control port's description says, whether the port is a parameter the host
        sets or a meter the plug-in reports.
    */
    struct ControlPortText
    {
        bool isInput = true;
        juce::String symbol, name;
        double defaultValue = 0.0, minimum = 0.0, maximum = 0.0;
        juce::StringArray properties;
        /** Statements beyond the common ones (scale points, steps). */
        juce::StringArray extra;
        /** A name in the units vocabulary, or empty. */
        juce::String unit;
    };

    juce::String controlPort (const ControlPortText& port, std::uint32_t index)
    {
        juce::StringArray lines;
        lines.add (port.isInput ? "a lv2:InputPort, lv2:ControlPort" : "a lv2:OutputPort, lv2:ControlPort");
        lines.add ("lv2:index " + juce::String (index));
        lines.add ("lv2:symbol " + quoted (port.symbol));
        lines.add ("lv2:name " + quoted (port.name));
        lines.add ("lv2:default " + decimal (port.defaultValue));
        lines.add ("lv2:minimum " + decimal (port.minimum));
        lines.add ("lv2:maximum " + decimal (port.maximum));

        if (! port.properties.isEmpty())
            lines.add ("lv2:portProperty " + port.properties.joinIntoString (", "));

        lines.addArray (port.extra);

        if (port.unit.isNotEmpty())
            lines.add ("units:unit units:" + port.unit);

        return "[\n\t\t" + lines.joinIntoString (" ;\n\t\t") + "\n\t]";
    }

    ControlPortText parameterPort (const Parameters::Definition& definition)
    {
        using Kind = Parameters::Kind;
        ControlPortText port;
        port.symbol = symbolFor (definition.id);
        port.name = definition.id;
        port.defaultValue = definition.defaultValue;
        port.minimum = definition.minimum;
        port.maximum = definition.maximum;
        port.unit = lv2Unit (Parameters::unitOf (definition.kind));

        switch (definition.kind)
        {
            case Kind::toggle:
                port.properties.add ("lv2:toggled");
                break;

            case Kind::choice:
            {
                port.properties.addArray ({ "lv2:integer", "lv2:enumeration" });

                juce::StringArray points;
                for (size_t i = 0; i < definition.choices.size(); ++i)
                    points.add ("[ rdfs:label " + quoted (definition.choices[i]) + " ; rdf:value " + juce::String (i) + " ]");

                port.extra.add ("lv2:scalePoint " + points.joinIntoString (", "));
                break;
            }

            case Kind::decibels:
            case Kind::percent:
            {
                // The values lie on a grid; hosts that step through ranges can use it.
                const auto steps = std::lround ((definition.maximum - definition.minimum) / Parameters::gridStep) + 1;
                port.extra.add ("pprops:rangeSteps " + juce::String (static_cast<juce::int64> (steps)));
                break;
            }
        }

        return port;
    }

    /** A meter: read-only, kept within its range, and nothing for a host to automate. */
    ControlPortText meterPort (const Parameters::Reading& meter)
    {
        ControlPortText port;
        port.isInput = false;
        port.symbol = meter.symbol;
        port.name = meter.name;
        port.defaultValue = meter.restingValue;
        port.minimum = meter.minimum;
        port.maximum = meter.maximum;
        port.properties.addArray ({ "pprops:notAutomatic", "pprops:hasStrictBounds" });
        port.unit = lv2Unit (Parameters::unitOf (Parameters::Kind::decibels));
        return port;
    }

    /** One of the editor's needle positions: read by the editor alone, so hosts leave it off
        their own views.
    */
    ControlPortText needlePort (const Parameters::Needle& needle)
    {
        ControlPortText port;
        port.isInput = false;
        port.symbol = needle.symbol;
        port.name = needle.name;
        port.defaultValue = needle.restingValue;
        port.minimum = 0.0;
        port.maximum = 1.0;
        port.properties.addArray ({ "pprops:notAutomatic", "pprops:notOnGUI" });
        return port;
    }

    /** The URI of a plug-in's input or output port group. */
    juce::String groupUri (Variant variant, bool isInput)
    {
        return juce::String (pluginUri (variant)) + (isInput ? "#input" : "#output");
    }

    /** An audio port, in its group and with its channel named, so hosts see a mono or a
        stereo bus rather than loose channels.
    */
    juce::String audioPort (Variant variant, bool isInput, std::uint32_t index, std::uint32_t channel)
    {
        const juce::String direction = isInput ? "in" : "out";
        const juce::String title = isInput ? "In" : "Out";
        const auto mono = variant == Variant::mono;
        const auto side = mono ? juce::String() : (channel == 0 ? juce::String ("_left") : juce::String ("_right"));
        const auto sideName = mono ? juce::String() : (channel == 0 ? juce::String (" Left") : juce::String (" Right"));
        const auto designation = mono ? juce::String ("pg:center") : (channel == 0 ? juce::String ("pg:left") : juce::String ("pg:right"));

        return "[\n\t\ta lv2:" + title + "putPort, lv2:AudioPort ;\n\t\tlv2:index " + juce::String (index)
               + " ;\n\t\tlv2:symbol " + quoted (direction + side) + " ;\n\t\tlv2:name " + quoted (title + sideName)
               + " ;\n\t\tpg:group <" + groupUri (variant, isInput) + "> ;\n\t\tlv2:designation " + designation + "\n\t]";
    }

    juce::String portGroup (Variant variant, bool isInput)
    {
        const auto kind = variant == Variant::mono ? juce::String ("pg:MonoGroup") : juce::String ("pg:StereoGroup");
        return "<" + groupUri (variant, isInput) + ">\n\ta " + kind + ", " + (isInput ? "pg:InputGroup" : "pg:OutputGroup")
               + " ;\n\tlv2:symbol " + quoted (isInput ? "input" : "output") + " ;\n\tlv2:name "
               + quoted (isInput ? "Input" : "Output") + " .\n\n";
    }
} // namespace

TurtleWriter::TurtleWriter (juce::String dspBinaryFileName, juce::String uiBinaryFileName, int minorVersion, int microVersion)
    : binary (std::move (dspBinaryFileName)), uiBinary (std::move (uiBinaryFileName)), minor (minorVersion), micro (microVersion)
{
}

juce::String TurtleWriter::manifest() const
{
    juce::String text ("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                       "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                       "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n\n");

    for (const auto variant : { Variant::mono, Variant::stereo })
        text << "<" << pluginUri (variant) << ">\n\ta lv2:Plugin ;\n\tlv2:binary <" << binary
             << "> ;\n\trdfs:seeAlso <" << descriptionFileName << "> .\n\n";

    // The editor lives in a binary of its own, which a host that shows no editor never loads.
    text << "<" << uiUri << ">\n\ta ui:X11UI ;\n\tui:binary <" << uiBinary << "> ;\n\trdfs:seeAlso <"
         << descriptionFileName << "> .\n\n";

    return text;
}

juce::String TurtleWriter::description() const
{
    juce::String text (prefixes);
    juce::StringArray needleNotifications;

    // Ardour's inline display has no description of its own for validators to read: its
    // feature and its interface are declared here.
    text << "<" QB4T7_INLINE_DISPLAY__queue_draw ">\n\ta lv2:Feature .\n\n"
         << "<" QB4T7_INLINE_DISPLAY__interface ">\n\ta lv2:ExtensionData .\n\n";

    // Both plug-ins belong to one project, which names the author and how to reach them.
    text << "<" << projectUri() << ">\n"
         << "\ta doap:Project ;\n"
         << "\tdoap:name \"QB4T7\" ;\n"
         << "\tdoap:license <http://spdx.org/licenses/GPL-3.0-or-later> ;\n"
         << "\tdoap:homepage <" << JucePlugin_ManufacturerWebsite << "> ;\n"
         << "\tdoap:maintainer [\n"
         << "\t\ta foaf:Person ;\n"
         << "\t\tfoaf:name " << quoted (JucePlugin_Manufacturer) << " ;\n"
         << "\t\tfoaf:mbox <mailto:" << JucePlugin_ManufacturerEmail << "> ;\n"
         << "\t\tfoaf:homepage <" << JucePlugin_ManufacturerWebsite << ">\n"
         << "\t] .\n\n";

    for (const auto variant : { Variant::mono, Variant::stereo })
    {
        const PortLayout layout (variant);

        juce::StringArray ports;
        for (std::uint32_t i = 0; i < layout.numControlPorts; ++i)
            ports.add (controlPort (parameterPort (Parameters::definitions[i]), i));

        for (std::uint32_t ch = 0; ch < layout.numChannels; ++ch)
            ports.add (audioPort (variant, true, layout.audioInput (ch), ch));

        for (std::uint32_t ch = 0; ch < layout.numChannels; ++ch)
            ports.add (audioPort (variant, false, layout.audioOutput (ch), ch));

        for (std::uint32_t m = 0; m < Parameters::readings.size(); ++m)
            ports.add (controlPort (meterPort (Parameters::readings[m]), layout.meterOutput (static_cast<Parameters::Meter> (m))));

        for (std::uint32_t n = 0; n < Parameters::needles.size(); ++n)
        {
            ports.add (controlPort (needlePort (Parameters::needles[n]), layout.needleOutput (n)));
            needleNotifications.add (juce::String ("[ ui:plugin <") + pluginUri (variant) + "> ; lv2:symbol " + quoted (Parameters::needles[n].symbol) + " ]");
        }

        const auto name = juce::String (JucePlugin_Name) + (variant == Variant::mono ? " Mono" : " Stereo");

        text << "<" << pluginUri (variant) << ">\n"
             << "\ta lv2:Plugin, lv2:CompressorPlugin ;\n"
             << "\tdoap:name " << quoted (name) << " ;\n"
             << "\tdoap:license <http://spdx.org/licenses/GPL-3.0-or-later> ;\n"
             << "\tlv2:project <" << projectUri() << "> ;\n"
             << "\tlv2:minorVersion " << minor << " ;\n"
             << "\tlv2:microVersion " << micro << " ;\n"
             // Nothing is required: the URID map serves the state, the maximum block length
             // only sizes the engine's scratch, and the log takes messages.
             // Ardour draws the inline display in its mixer strip.
             << "\tlv2:optionalFeature lv2:hardRTCapable, urid:map, opts:options, log:log, <" QB4T7_INLINE_DISPLAY__queue_draw "> ;\n"
             << "\topts:supportedOption bufsz:maxBlockLength ;\n"
             << "\tlv2:extensionData state:interface, <" QB4T7_INLINE_DISPLAY__interface "> ;\n"
             << "\tui:ui <" << uiUri << "> ;\n"
             << "\tpg:mainInput <" << groupUri (variant, true) << "> ;\n"
             << "\tpg:mainOutput <" << groupUri (variant, false) << "> ;\n"
             << "\tlv2:port " << ports.joinIntoString (", ") << " .\n\n";

        text << portGroup (variant, true) << portGroup (variant, false);
    }

    // The editor reaches the instance through its ports alone (the needles' included, which
    // it asks the host to send), and needs the host's idle calls to run its painting and timers.
    text << "<" << uiUri << ">\n"
         << "\ta ui:X11UI ;\n"
         << "\tlv2:requiredFeature ui:parent, ui:idleInterface ;\n"
         << "\tlv2:optionalFeature ui:resize, ui:touch, ui:noUserResize ;\n"
         << "\tlv2:extensionData ui:idleInterface ;\n"
         << "\tui:portNotification " << needleNotifications.joinIntoString (", ") << " .\n";

    return text;
}
} // namespace qb4t7::lv2
