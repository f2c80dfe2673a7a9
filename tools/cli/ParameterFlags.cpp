// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "ParameterFlags.h"

#include <algorithm>
#include <cmath>

namespace qb4t7::cli
{
namespace
{
    /** A strictly read decimal number: the whole word must be a finite number. */
    std::optional<double> readNumber (const juce::String& word)
    {
        const auto trimmed = word.trim();

        // The character filter refuses words such as "12dB", "inf" or "0x10" before strtod sees
        // them, since strtod would read a leading number out of them or accept infinity and hex
        // forms.
        if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789+-.eE"))
            return std::nullopt;

        auto* text = trimmed.toRawUTF8();
        char* end = nullptr;
        const auto value = std::strtod (text, &end);

        // Every character must be used up, so "1.2.3" or "1e" are refused rather than read in
        // part. The isfinite check refuses overflow such as "1e999".
        if (end == text || *end != '\0' || ! std::isfinite (value))
            return std::nullopt;

        return value;
    }

    /** A number as the usage text shows it: without a point when it is whole. */
    juce::String plain (float value)
    {
        // For example, 6.0 gives "6" and 0.5 gives "0.5".
        return std::floor (value) == value ? juce::String (static_cast<int> (value)) : juce::String (value);
    }

    /** What a parameter's flag takes: a number in its unit, one of its choices, or nothing. */
    juce::String valueName (const Parameters::Definition& d)
    {
        using Kind = Parameters::Kind;

        switch (d.kind)
        {
            case Kind::decibels:
                return "DB";
            case Kind::percent:
                return "PCT";
            case Kind::choice:
                // Joins the first two choice texts in lower case with a bar. The parser itself
                // accepts any entry of choices, in any case.
                return juce::String (d.choices[0]).toLowerCase() + "|" + juce::String (d.choices[1]).toLowerCase();
            case Kind::toggle:
                break;
        }

        // A toggle has no value name, so the usage text shows its bare flag.
        return {};
    }
} // namespace

ParameterFlags::ParameterFlags (juce::StringArray commandValueFlags)
    : commandFlags (std::move (commandValueFlags))
{
}

std::optional<juce::String> ParameterFlags::getCommandValue (const juce::String& flag) const
{
    // A flag that is missing from commandValues was not given. A flag given with an empty word
    // still counts as given.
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
            // At the last argument takeValue returns nothing and leaves i alone. Otherwise it
            // moves i past the value word, so the outer loop never reads that value as a flag.
            if (i + 1 >= args.size())
                return std::nullopt;
            return args[++i];
        };

        // A parameter's flag: a switch takes no value, the choice one of its texts, the others
        // a number within the parameter's range.
        const auto takeParameter = [&] (size_t index) -> juce::String
        {
            using Kind = Parameters::Kind;
            const auto& d = Parameters::definitions[index];

            if (d.kind == Kind::toggle)
            {
                // A toggle's flag can only set it to 1. Leaving the flag out keeps whatever value
                // the processor already has.
                values[index] = 1.0f;
                return {};
            }

            const auto word = takeValue();

            if (d.kind == Kind::choice)
            {
                // The match ignores case and stores the choice's index, so the second choice
                // stores 1.0. A missing value skips the loop and ends in the same error.
                for (size_t choice = 0; word && choice < d.choices.size(); ++choice)
                {
                    if (word->equalsIgnoreCase (d.choices[choice]))
                    {
                        values[index] = static_cast<float> (choice);
                        return {};
                    }
                }

                return flag + " takes " + valueName (d).replace ("|", " or ");
            }

            if (! word)
                return flag + " needs a value";

            const auto value = readNumber (*word);
            // The range check is on the plain, unnormalised value, and a value out of range is an
            // error rather than being clamped. For example, a range of 0 to 100 refuses '150'.
            if (! value || *value < d.minimum || *value > d.maximum)
                return flag + " takes a number from " + juce::String (static_cast<double> (d.minimum)) + " to " + juce::String (static_cast<double> (d.maximum)) + ", not '" + *word + "'";

            values[index] = static_cast<float> (*value);
            return {};
        };

        const auto parameter = std::find_if (Parameters::definitions.begin(), Parameters::definitions.end(), [&flag] (const auto& d)
                                             { return flag == d.flag; });

        juce::String error;

        // The command's own flags are checked first, then the parameter table, then --precision
        // and --block.
        if (commandFlags.contains (flag))
        {
            const auto word = takeValue();
            if (word)
                commandValues.set (flag, *word);
            else
                error = flag + " needs a value";
        }
        else if (parameter != Parameters::definitions.end())
        {
            error = takeParameter (static_cast<size_t> (parameter - Parameters::definitions.begin()));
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
            // Only whole numbers pass: '256' is taken, while '256.5', '0' and '70000' are refused.
            if (! value || *value < 1.0 || *value > 65536.0 || std::floor (*value) != *value)
                error = "--block takes a whole number of samples from 1 to 65536";
            else
                blockSize = static_cast<int> (*value);
        }
        else if (flag.startsWith ("-") && flag.length() > 1 && ! readNumber (flag))
            error = "unknown option " + flag;
        else
            positional.add (flag);

        // Parsing stops at the first error, so the words after it are never read.
        if (error.isNotEmpty())
            return error;
        // Any unknown word starting with "--" has already returned an error, so given holds only
        // flags that were recognised.
        if (flag.startsWith ("--"))
            given.addIfNotAlreadyThere (flag);
    }

    return {};
}

void ParameterFlags::applyTo (Processor& processor) const
{
    // The processor's parameters stand in the table's order.
    const auto& parameters = processor.getParameters();

    for (size_t index = 0; index < values.size(); ++index)
    {
        // A parameter that was not named on the command line keeps the processor's value.
        if (! values[index])
            continue;

        // The table index is used directly as the index into getParameters(). convertTo0to1 maps
        // the plain value onto the parameter's normalised range.
        auto& parameter = dynamic_cast<juce::RangedAudioParameter&> (*parameters[static_cast<int> (index)]);
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (*values[index]));
    }
}

juce::String ParameterFlags::describe()
{
    using Kind = Parameters::Kind;
    juce::String text;

    const auto line = [&text] (const juce::String& option, const juce::String& help)
    {
        // Options are padded to 18 columns, and a wider option gets two spaces. For example,
        // '--precision float|double' is 24 characters long, so two spaces follow it before the
        // help text.
        text << "  " << option.paddedRight (' ', 18) << (option.length() < 18 ? " " : "  ") << help << "\n";
    };

    for (const auto& d : Parameters::definitions)
    {
        // For example, a decibel parameter shows as its flag followed by " DB", and a toggle shows
        // as its bare flag.
        const auto option = juce::String (d.flag) + (valueName (d).isEmpty() ? "" : " " + valueName (d));

        if (d.kind == Kind::decibels || d.kind == Kind::percent)
            line (option, juce::String (d.help) + ", " + plain (d.minimum) + " to " + plain (d.maximum) + " (default " + plain (d.defaultValue) + ")");
        else if (d.kind == Kind::choice)
            line (option, juce::String (d.help) + " (default " + juce::String (d.choices[static_cast<size_t> (d.defaultValue)]).toLowerCase() + ")");
        else
            line (option, d.help);
    }

    line ("--precision float|double", "Processing precision (default float)");
    line ("--block N", "Block size in samples, 1 to 65536 (default 512)");
    return text;
}
} // namespace qb4t7::cli
