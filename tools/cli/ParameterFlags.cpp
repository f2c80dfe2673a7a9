// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "ParameterFlags.h"

#include <cmath>

namespace qb4t7::cli
{
namespace
{
    /** A strictly read decimal number: the whole word must be a finite number. */
    std::optional<double> readNumber (const juce::String& word)
    {
        const auto trimmed = word.trim();

        if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789+-.eE"))
            return std::nullopt;

        auto* text = trimmed.toRawUTF8();
        char* end = nullptr;
        const auto value = std::strtod (text, &end);

        if (end == text || *end != '\0' || ! std::isfinite (value))
            return std::nullopt;

        return value;
    }
} // namespace

ParameterFlags::ParameterFlags (juce::StringArray commandValueFlags)
    : commandFlags (std::move (commandValueFlags))
{
}

std::optional<juce::String> ParameterFlags::getCommandValue (const juce::String& flag) const
{
    if (! commandValues.containsKey (flag))
        return std::nullopt;
    return commandValues[flag];
}

juce::String ParameterFlags::parse (const juce::StringArray& args, juce::StringArray& positional)
{
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& flag = args[i];

        const auto takeValue = [&]() -> std::optional<juce::String>
        {
            if (i + 1 >= args.size())
                return std::nullopt;
            return args[++i];
        };

        const auto takeRanged = [&] (std::optional<float>& target, double low, double high) -> juce::String
        {
            const auto word = takeValue();
            if (! word)
                return flag + " needs a value";

            const auto value = readNumber (*word);
            if (! value || *value < low || *value > high)
                return flag + " takes a number from " + juce::String (low) + " to " + juce::String (high) + ", not '" + *word + "'";

            target = static_cast<float> (*value);
            return {};
        };

        juce::String error;

        if (commandFlags.contains (flag))
        {
            const auto word = takeValue();
            if (word)
                commandValues.set (flag, *word);
            else
                error = flag + " needs a value";
        }
        else if (flag == "--input")
            error = takeRanged (inputDb, -20.0, 20.0);
        else if (flag == "--output")
            error = takeRanged (outputDb, -20.0, 20.0);
        else if (flag == "--mix")
            error = takeRanged (mixPercent, 0.0, 100.0);
        else if (flag == "--deep")
            deep = true;
        else if (flag == "--relaxed")
            relaxed = true;
        else if (flag == "--dual-mono")
            dualMono = true;
        else if (flag == "--negative")
            negative = true;
        else if (flag == "--bypass")
            bypass = true;
        else if (flag == "--meter")
        {
            const auto word = takeValue();
            if (word && word->equalsIgnoreCase ("out"))
                meterType = 0;
            else if (word && word->equalsIgnoreCase ("gr"))
                meterType = 1;
            else
                error = "--meter takes out or gr";
        }
        else if (flag == "--precision")
        {
            const auto word = takeValue();
            if (word && (*word == "float" || *word == "double"))
                doublePrecision = *word == "double";
            else
                error = "--precision takes float or double";
        }
        else if (flag == "--block")
        {
            const auto word = takeValue();
            const auto value = word ? readNumber (*word) : std::nullopt;
            if (! value || *value < 1.0 || *value > 65536.0 || std::floor (*value) != *value)
                error = "--block takes a whole number of samples from 1 to 65536";
            else
                blockSize = static_cast<int> (*value);
        }
        else if (flag.startsWith ("-") && flag.length() > 1 && ! readNumber (flag))
            error = "unknown option " + flag;
        else
            positional.add (flag);

        if (error.isNotEmpty())
            return error;
        if (flag.startsWith ("--"))
            given.addIfNotAlreadyThere (flag);
    }

    return {};
}

void ParameterFlags::applyTo (Processor& processor) const
{
    const auto set = [] (juce::RangedAudioParameter& param, float plainValue)
    {
        param.setValueNotifyingHost (param.convertTo0to1 (plainValue));
    };

    if (inputDb)
        set (*processor.inputParam, *inputDb);
    if (outputDb)
        set (*processor.outputParam, *outputDb);
    if (mixPercent)
        set (*processor.mixParam, *mixPercent);
    if (meterType)
        set (*processor.meterTypeParam, static_cast<float> (*meterType));

    const std::pair<juce::AudioParameterBool*, bool> switches[] = {
        { processor.deepParam, deep },
        { processor.relaxedParam, relaxed },
        { processor.dualMonoParam, dualMono },
        { processor.negativeParam, negative },
        { processor.bypassParam, bypass },
    };

    for (const auto& [param, on] : switches)
        if (on)
            set (*param, 1.0f);
}

juce::String ParameterFlags::describe()
{
    return "  --input DB         Input drive, -20 to 20 (default -8)\n"
           "  --output DB        Output gain, -20 to 20 (default 8)\n"
           "  --mix PCT          Dry/wet mix, 0 to 100 (default 100)\n"
           "  --deep             Band-limited detection\n"
           "  --relaxed          Slower, fixed time constants\n"
           "  --dual-mono        Independent left and right detection\n"
           "  --negative         Negative ratios\n"
           "  --bypass           Pass the audio through untouched\n"
           "  --meter out|gr     Meter type (default gr)\n"
           "  --precision float|double  Processing precision (default float)\n"
           "  --block N          Block size in samples, 1 to 65536 (default 512)\n";
}
} // namespace qb4t7::cli
