// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "processor/Processor.h"

#include <iostream>

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    std::cout << processor->getName() << "\n";
    for (auto* p : processor->getParameters())
        std::cout << p->getName (64) << " = " << p->getCurrentValueAsText() << "\n";
    return 0;
}
