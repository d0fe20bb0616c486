#include "BatchRender.h"

#include "ProgressDisplay.h"

#include <condition_variable>
#include <iostream>
#include <mutex>
#include <thread>

namespace
{
constexpr auto toolName = "oravel-render";

/** Why the output folder cannot take the results; empty when it can. */
juce::String prepareFolder (const juce::File& folder)
{
    if (folder.exists() && ! folder.isDirectory())
        return "cannot write into '" + folder.getFullPathName() + "': it is not a folder";

    if (const auto result = folder.createDirectory(); result.failed())
        return "cannot create the folder '" + folder.getFullPathName() + "': " + result.getErrorMessage();

    return {};
}

juce::String summaryTable (const std::vector<RenderOutcome>& outcomes, double elapsedSeconds, int jobs)
{
    std::vector<juce::StringArray> rows { { "file", "length", "peak in", "peak out", "fundamental", "deepest cut", "time", "result" } };
    juce::StringArray failed;

    for (const auto& outcome : outcomes)
    {
        if (! outcome.ok)
        {
            rows.push_back ({ outcome.inputName, "", "", "", "", "", "", "FAILED" });
            failed.add (outcome.inputName);
            continue;
        }

        rows.push_back ({ outcome.inputName, juce::String (outcome.seconds, 2) + " s", RenderOutcome::peakText (outcome.peakIn),
                          RenderOutcome::peakText (outcome.peakOut), juce::String (outcome.fundamentalHz, 1) + " Hz",
                          outcome.deepestCutText(),
                          juce::String (outcome.elapsedSeconds, 2) + " s", "-> " + outcome.output.getFullPathName() });
    }

    std::vector<int> widths ((size_t) rows.front().size(), 0);
    for (const auto& row : rows)
        for (int c = 0; c < row.size(); ++c)
            widths[(size_t) c] = juce::jmax (widths[(size_t) c], row[c].length());

    juce::String table;
    for (const auto& row : rows)
    {
        juce::String line;
        for (int c = 0; c < row.size(); ++c)
        {
            // Names and results left-aligned, figures right-aligned.
            const auto left = c == 0 || c == row.size() - 1;
            const auto& cell = row[c];
            const auto padding = juce::String::repeatedString (" ", widths[(size_t) c] - cell.length());
            line << (c > 0 ? "  " : "") << (left ? cell + padding : padding + cell);
        }
        table << line.trimEnd() << "\n";
    }

    const auto total = (int) outcomes.size();
    table << juce::String (total - failed.size()) << " of " << juce::String (total) << (total == 1 ? " file" : " files")
          << " rendered in " << juce::String (elapsedSeconds, 2) << " s with " << juce::String (jobs)
          << (jobs == 1 ? " job" : " jobs");

    if (! failed.isEmpty())
        table << "; " << juce::String (failed.size()) << " failed: " << failed.joinIntoString (", ");

    return table;
}
} // namespace

juce::String runRender (const RenderSettings& settings, bool& ok)
{
    ok = false;
    const auto tasks = planRenderTasks (settings);
    const auto numTasks = (size_t) tasks.size();
    const auto isBatch = settings.outputIsFolder || numTasks > 1;

    if (settings.outputIsFolder)
        if (const auto error = prepareFolder (settings.output); error.isNotEmpty())
            return error;

    const auto jobs = (int) juce::jmin ((size_t) (settings.jobs > 0 ? settings.jobs : juce::SystemStats::getNumCpus()), numTasks);

    std::vector<RenderOutcome> outcomes (numTasks);
    std::vector<bool> finished (numTasks, false);
    std::vector<std::atomic<float>> progress (numTasks);
    std::vector<std::atomic<bool>> started (numTasks);
    std::atomic<size_t> nextTask { 0 };
    std::mutex lock;
    std::condition_variable changed;

    const auto worker = [&]
    {
        for (auto index = nextTask++; index < numTasks; index = nextTask++)
        {
            RenderOutcome outcome;
            const auto& task = tasks.getReference ((int) index);

            // Two inputs of one name would end in one file: the later is refused.
            const auto clash = std::find_if (tasks.begin(), tasks.begin() + index,
                                             [&task] (const auto& earlier) { return earlier.output == task.output; });

            if (clash != tasks.begin() + index)
            {
                outcome.inputName = task.inputName();
                outcome.error = "cannot write '" + task.output.getFullPathName() + "': an earlier input is written there";
            }
            else
            {
                started[index] = true;
                outcome = renderFile (task, settings, progress[index]);
            }

            const std::scoped_lock hold (lock);
            outcomes[index] = std::move (outcome);
            finished[index] = true;
            changed.notify_one();
        }
    };

    const auto startTime = juce::Time::getMillisecondCounterHiRes();
    std::vector<std::thread> threads;
    for (int j = 0; j < jobs; ++j)
        threads.emplace_back (worker);

    {
        ProgressDisplay display (! settings.quiet);
        std::vector<bool> reported (numTasks, false);
        std::unique_lock hold (lock);

        for (;;)
        {
            std::vector<ProgressDisplay::File> running;
            ProgressDisplay::Batch batch;
            batch.filesTotal = (int) numTasks;
            float sum = 0.0f;

            for (size_t i = 0; i < numTasks; ++i)
            {
                if (finished[i])
                {
                    ++batch.filesDone;
                    sum += 1.0f;

                    if (isBatch && ! reported[i] && ! outcomes[i].ok)
                        display.printLine (juce::String (toolName) + ": " + outcomes[i].error);

                    reported[i] = true;
                }
                else if (started[i])
                {
                    const auto fraction = progress[i].load (std::memory_order_relaxed);
                    running.push_back ({ tasks.getReference ((int) i).inputName(), fraction });
                    sum += fraction;
                }
            }

            if (batch.filesDone == batch.filesTotal)
                break;

            batch.fraction = sum / (float) numTasks;
            const auto elapsed = (juce::Time::getMillisecondCounterHiRes() - startTime) / 1000.0;
            if (batch.fraction > 0.01f && elapsed > 1.0)
                batch.secondsLeft = elapsed * (1.0 - batch.fraction) / batch.fraction;

            display.show (running, batch);
            changed.wait_for (hold, std::chrono::milliseconds (250));
        }
    }

    for (auto& thread : threads)
        thread.join();

    if (! isBatch)
    {
        const auto& outcome = outcomes.front();
        ok = outcome.ok;
        return ! ok ? outcome.error : settings.quiet ? juce::String() : outcome.describe (settings.parameters);
    }

    ok = std::all_of (outcomes.begin(), outcomes.end(), [] (const auto& outcome) { return outcome.ok; });
    if (! settings.quiet)
        std::cout << summaryTable (outcomes, (juce::Time::getMillisecondCounterHiRes() - startTime) / 1000.0, jobs) << std::endl;

    return {};
}
