#pragma once

#include "editor/update/UpdateCheck.h"

#include <juce_core/juce_core.h>

#include <functional>

/** What the main view reaches beyond the plug-in through: the address of the
    update check and the user's web browser. Tests and the snapshot tool
    replace both, so that they touch neither the network nor a browser. */
struct MainViewEnvironment
{
    /** Where the newest version is asked for; an empty address starts no check. */
    juce::URL updateCheckAddress { Update::latestVersionAddress };

    /** Shows a page of the maker's website. */
    std::function<void (const juce::URL&)> openWebPage = [] (const juce::URL& page) { page.launchInDefaultBrowser(); };
};
