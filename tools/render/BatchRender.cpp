/*
 * Renders a list of planned tasks across worker threads and reports on them. runRender plans the
 * tasks, prepares an output folder when one is named and hands the tasks to BatchRun. Workers
 * claim task indices from a shared atomic counter and store each outcome under a mutex, notifying
 * a condition variable. Meanwhile the calling thread redraws progress from per-task atomics,
 * waking on each notification or every 250 ms. Once every thread is joined, the outcomes, kept in
 * input order, become either one render's summary or a table of all of them.
 */
#include "BatchRender.h"

#include "ProgressDisplay.h"

#include <algorithm>
#include <atomic>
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
    // An existing file in the way gets its own message before any attempt to create the folder.
    if (folder.exists() && ! folder.isDirectory())
        return "cannot write into '" + folder.getFullPathName() + "': it is not a folder";

    if (const auto result = folder.createDirectory(); result.failed())
        return "cannot create the folder '" + folder.getFullPathName() + "': " + result.getErrorMessage();

    return {};
}

// Row 0 is the header, and each outcome adds one row of eight cells, failed or not, so the width
// loop can index widths by column for every row.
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

    // Each column is as wide as its longest cell, header included: a header 'peak in' of 7
    // characters and a cell '-3.8 dBFS' of 9 give a width of 9.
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
            // Never negative, since each width is at least the length of every cell in its column.
            const auto padding = juce::String::repeatedString (" ", widths[(size_t) c] - cell.length());
            line << (c > 0 ? "  " : "") << (left ? cell + padding : padding + cell);
        }
        // Drops the padding that the left-aligned last column would leave at the end of each line.
        table << line.trimEnd() << "\n";
    }

    const auto total = (int) outcomes.size();
    // For example, 4 outcomes with 1 failure on 2 jobs read '3 of 4 files rendered in 1.50 s with
    // 2 jobs; 1 failed: x.wav'.
    table << juce::String (total - failed.size()) << " of " << juce::String (total) << (total == 1 ? " file" : " files")
          << " rendered in " << juce::String (elapsedSeconds, 2) << " s with " << juce::String (jobs)
          << (jobs == 1 ? " job" : " jobs");

    if (! failed.isEmpty())
        table << "; " << juce::String (failed.size()) << " failed: " << failed.joinIntoString (", ");

    return table;
}
/** Renders the tasks on a number of threads, each job with a processor of
    its own, while the calling thread shows their progress. */
class BatchRun
{
public:
    BatchRun (const RenderSettings& renderSettings, const juce::Array<RenderTask>& tasksToRun)
        : settings (renderSettings),
          tasks (tasksToRun),
          outcomes ((size_t) tasks.size()),
          finished ((size_t) tasks.size(), false),
          progress ((size_t) tasks.size()),
          started ((size_t) tasks.size())
    {
    }

    /** Returns when every task is done; failures are printed as they come
        when reportFailures is set. */
    void run (int jobs, bool reportFailures)
    {
        std::vector<std::thread> threads;
        for (int j = 0; j < jobs; ++j)
            threads.emplace_back ([this] { work(); });

        // watch returns only once every task is finished, so the joins that follow wait just for
        // threads leaving their loops.
        watch (reportFailures);

        for (auto& thread : threads)
            thread.join();
    }

    const std::vector<RenderOutcome>& getOutcomes() const noexcept { return outcomes; }

private:
    size_t size() const noexcept { return outcomes.size(); }

    void work()
    {
        // Each post-increment of the atomic counter hands an index to exactly one thread, and a
        // thread exits once the index passes size(), so every task is rendered once whatever the
        // thread count.
        for (auto index = nextTask++; index < size(); index = nextTask++)
        {
            // Rendering runs outside the lock, which is held only to publish the result.
            auto outcome = render (index);

            const std::scoped_lock hold (lock);
            outcomes[index] = std::move (outcome);
            finished[index] = true;
            // Wakes the watcher early, so a finished file shows without waiting out the 250 ms
            // timeout.
            changed.notify_one();
        }
    }

    RenderOutcome render (size_t index)
    {
        const auto& task = tasks.getReference ((int) index);

        // Two inputs of one name would end in one file: the later is refused.
        for (size_t earlier = 0; earlier < index; ++earlier)
        {
            if (tasks.getReference ((int) earlier).output == task.output)
            {
                RenderOutcome refused;
                refused.inputName = task.inputName();
                refused.error = "cannot write '" + task.output.getFullPathName() + "': an earlier input is written there";
                return refused;
            }
        }

        // How far a job has got reaches the watching thread through relaxed
        // atomics that only it reads; a finished outcome goes under the lock.
        started[index].store (true, std::memory_order_relaxed);
        // renderFile stores into progress[index] as it reads the input.
        return renderFile (task, settings, progress[index]);
    }

    void watch (bool reportFailures)
    {
        ProgressDisplay display (! settings.quiet);
        // Finished entries are rescanned on every pass, and this keeps a failure from being
        // printed more than once.
        std::vector<bool> reported (size(), false);
        const auto startTime = juce::Time::getMillisecondCounterHiRes();
        // The lock is held while scanning and released only inside wait_for, which is when workers
        // can publish outcomes.
        std::unique_lock hold (lock);

        for (;;)
        {
            std::vector<ProgressDisplay::File> running;
            ProgressDisplay::Batch batch;
            batch.filesTotal = (int) size();
            float sum = 0.0f;

            for (size_t i = 0; i < size(); ++i)
            {
                if (finished[i])
                {
                    ++batch.filesDone;
                    // A finished file counts as whole, failed or not, so the batch fraction
                    // reaches 1 even with failures.
                    sum += 1.0f;

                    if (reportFailures && ! reported[i] && ! outcomes[i].ok)
                        display.printLine (juce::String (toolName) + ": " + outcomes[i].error);

                    reported[i] = true;
                }
                else if (started[i].load (std::memory_order_relaxed))
                {
                    const auto fraction = progress[i].load (std::memory_order_relaxed);
                    running.push_back ({ tasks.getReference ((int) i).inputName(), fraction });
                    sum += fraction;
                }
            }

            // The exit check comes before drawing, and failures of the last files were already
            // printed earlier in this same pass.
            if (batch.filesDone == batch.filesTotal)
                return;

            // This is the mean over all tasks, with unstarted ones counting 0: three tasks at 1,
            // 0.5 and 0 give 0.5.
            batch.fraction = sum / (float) size();
            const auto elapsed = (juce::Time::getMillisecondCounterHiRes() - startTime) / 1000.0;
            // Estimates only after 1 s and 1 % done, extrapolating the rate so far: 0.25 done
            // after 10 s gives 10 × 0.75 / 0.25 = 30 s left.
            if (batch.fraction > 0.01f && elapsed > 1.0)
                batch.secondsLeft = elapsed * (1.0 - batch.fraction) / batch.fraction;

            display.show (running, batch);
            changed.wait_for (hold, std::chrono::milliseconds (250));
        }
    }

    const RenderSettings& settings;
    const juce::Array<RenderTask>& tasks;

    std::vector<RenderOutcome> outcomes; // under the lock, as finished is
    std::vector<bool> finished;
    // Written by renderFile and read by watch without the lock; sized once in the constructor and
    // never resized.
    std::vector<std::atomic<float>> progress;
    std::vector<std::atomic<bool>> started;
    // Shared counter from which workers claim the next task index.
    std::atomic<size_t> nextTask { 0 };
    std::mutex lock;
    std::condition_variable changed;

    JUCE_DECLARE_NON_COPYABLE (BatchRun)
};
} // namespace

juce::String runRender (const RenderSettings& settings, bool& ok)
{
    ok = false;
    const auto tasks = planRenderTasks (settings);
    // A single input written to a folder still counts as a batch, so it gets the table and the
    // per-failure lines.
    const auto isBatch = settings.outputIsFolder || tasks.size() > 1;

    if (settings.outputIsFolder)
        if (const auto error = prepareFolder (settings.output); error.isNotEmpty())
            return error;

    // Never more threads than tasks: with --jobs unset, 3 inputs on 8 cores run 3 jobs.
    const auto jobs = juce::jmin (settings.jobs > 0 ? settings.jobs : juce::SystemStats::getNumCpus(), tasks.size());
    const auto startTime = juce::Time::getMillisecondCounterHiRes();
    BatchRun batch (settings, tasks);
    batch.run (jobs, isBatch);
    const auto& outcomes = batch.getOutcomes();

    if (! isBatch)
    {
        // Outside a batch there is exactly one task, since planning always yields at least one, so
        // front() exists.
        const auto& outcome = outcomes.front();
        ok = outcome.ok;
        // An error is returned even with --quiet; only the success summary is held back.
        return ! ok ? outcome.error : settings.quiet ? juce::String() : outcome.describe (settings.parameters);
    }

    ok = std::all_of (outcomes.begin(), outcomes.end(), [] (const auto& outcome) { return outcome.ok; });
    if (! settings.quiet)
        std::cout << summaryTable (outcomes, (juce::Time::getMillisecondCounterHiRes() - startTime) / 1000.0, jobs) << std::endl;

    return {};
}
