// qxr jobs: radios' programming queued in the archive by serial number, for
// whichever bench sees each radio first.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/ImageOrigin.h"
#include "app/JobQueue.h"
#include "archive/SqlStore.h"
#include "archive/Store.h"
#include "cli/ArchiveAccess.h"
#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/Json.h"
#include "cli/Session.h"
#include "cli/Text.h"
#include "common/AtomicFile.h"
#include "common/Paths.h"
#include "common/Sha256.h"
#include "image/FileResult.h"

namespace qx::cli {
namespace {

// What became of a job's latest attempt, for the list: its result once
// done, and why it waits again or until when it is taken.
std::string resultOf(const Job& job) {
    // Done, Taken and Cancelled are told from the job's own fields; Waiting and Failed fall
    // through to the latest attempt, which says why the job waits again, and with no attempt the
    // text is "-".
    const JobAttempt* last = job.lastAttempt();
    const auto resultText = [](int code, const std::string& message) {
        return message.empty() ? std::to_string(code) : std::to_string(code) + " " + message;
    };
    switch (job.state) {
        case JobState::Done:
            return resultText(job.resultCode, job.resultMessage);
        case JobState::Taken:
            // A taken job without a lease time shows "-".
            return job.leaseUntil ? "lease until " + archiveTimeText(*job.leaseUntil) : "-";
        case JobState::Cancelled:
            return job.cancelledBy.empty() ? "-" : "cancelled by " + job.cancelledBy;
        case JobState::Waiting:
        case JobState::Failed:
            break;
    }
    if (!last) return "-";
    const std::string again = "; waiting to be written again";
    // done is compared with false, so only an attempt that ended and failed matches; its time is
    // the end, or the time it was taken when no end was kept.
    if (last->done == false)
        return "failed on bench " + last->bench + " at " +
               archiveTimeText(last->ended.value_or(last->taken)) + ": " +
               resultText(last->resultCode, last->resultMessage) + again;
    // A released attempt names who released it, from which bench, when and, if given, why.
    if (last->released)
        return "released by " + last->releasedBy + " on " + last->releasedOn + " at " +
               archiveTimeText(*last->released) +
               (last->releaseWhy.empty() ? std::string() : ": " + last->releaseWhy) + again;
    // The remaining case: neither a recorded failure nor a release, so the text reads as the lease
    // having run out.
    return "bench " + last->bench + "'s lease ran out at " + archiveTimeText(last->leaseUntil) +
           again;
}

// One object per attempt in stored order; "end" is null until the attempt ends and "released" is
// null unless it was released.
Json attemptsJson(const Job& job) {
    Json out = Json::array();
    for (const JobAttempt& a : job.attempts) {
        Json one = Json::object()
                       .set("attempt", a.number)
                       .set("bench", a.bench)
                       .set("user", a.user)
                       .set("taken", archiveTimeText(a.taken))
                       .set("lease_until", archiveTimeText(a.leaseUntil));
        one.set("end", a.done
                           ? Json::object()
                                 .set("done", *a.done)
                                 .set("result_code", a.resultCode)
                                 .set("result_message", a.resultMessage)
                                 .set("ended", a.ended ? Json(archiveTimeText(*a.ended)) : Json())
                           : Json());
        one.set("released", a.released ? Json::object()
                                             .set("by", a.releasedBy)
                                             .set("bench", a.releasedOn)
                                             .set("at", archiveTimeText(*a.released))
                                             .set("why", a.releaseWhy)
                                       : Json());
        out.add(std::move(one));
    }
    return out;
}

// Why a radio's job was not cancelled: another bench holds it.
std::string heldJob(const std::vector<Job>& jobs, const std::string& serial) {
    // Only the first taken job is named; the empty result means none is taken, and the caller then
    // reports no waiting job instead.
    for (const Job& j : jobs)
        if (j.state == JobState::Taken)
            return "radio " + serial + "'s job is taken by bench " + j.bench + " at " +
                   (j.taken ? archiveTimeText(*j.taken) : std::string("?")) +
                   (j.leaseUntil ? " (its lease runs out at " + archiveTimeText(*j.leaseUntil) + ")"
                                 : std::string()) +
                   "; release it first with `qxr jobs release " + serial +
                   "` if that bench is gone";
    return {};
}

}  // namespace

int runJobsAdd(Context& ctx) {
    const std::string& templatePath = ctx.args.operands[0];
    const std::string tablePath = ctx.args.value("table");
    Session s(ctx);
    // A template that will not open is kExitNoInput and any other file result kExitRefused.
    if (const int code = s.open(templatePath))
        return code == kFileErrOpen ? kExitNoInput : kExitRefused;
    const FileRead text = readWholeFile(tablePath);
    if (!text) {
        std::fprintf(stderr, "qxr %s: cannot read %s: %s\n", ctx.command.name,
                     escapedText(tablePath).c_str(), std::strerror(text.error));
        return kExitNoInput;
    }
    JobsFromTable queued =
        jobsFromTable(ctx.texts, ctx.screen, s.settings, templatePath, text.bytes);
    // Any problem in any row stops the command before the archive is opened, so no job at all is
    // queued.
    if (!queued.problems.empty()) {
        for (const FleetProblem& p : queued.problems)
            std::fprintf(stderr, "qxr %s: %s: %s\n", ctx.command.name,
                         escapedText(tablePath).c_str(), escapedText(p.text(queued.table)).c_str());
        std::fprintf(stderr, "qxr %s: no job was queued\n", ctx.command.name);
        return kExitRefused;
    }
    int status = 0;
    // On failure openArchive has set status, which becomes the exit.
    const auto store = openArchive(ctx, status, OpenFor::Recording);
    if (!store) return status;
    // A template the archive holds as one radio's own programming is named so
    // in the job list: copying one radio into many is fair, but seen.
    if (!originOfFile(templatePath).known())
        if (const auto holders = store->radiosHolding(sha256Hex(queued.templateImage)); holders)
            if (const ImageOrigin origin = originInArchive(holders.value); origin.known())
                for (Job& job : queued.jobs)
                    job.templateName = templateNamed(fileNameOf(templatePath), origin.serial);
    // added.value is the number of jobs queued, reported as "queued".
    const auto added = store->addJobs(queued.templateImage, queued.jobs);
    if (!added) return archiveTrouble(ctx, added.status);
    FieldReport report(ctx.args.has("json"));
    report.add("archive", "archive", store->describe());
    report.add("template", "template", templatePath);
    report.add("queued", "queued", std::to_string(added.value), added.value);
    Json jobs = Json::array();
    std::string lines;
    // Each queued job is listed by serial and table line, in text and in JSON.
    for (const Job& job : queued.jobs) {
        jobs.add(Json::object().set("id", job.id).set("serial", job.serial).set("line", job.line));
        lines += "  " + oneLine(job.serial) + "  line " + std::to_string(job.line) + "\n";
    }
    report.addText(lines);
    report.addJson("jobs", std::move(jobs));
    report.print();
    return 0;
}

int runJobsList(Context& ctx) {
    std::optional<JobState> state;
    // An unknown --state is a usage error; without --state every state is listed.
    if (ctx.args.has("state")) {
        state = jobStateNamed(ctx.args.value("state"));
        if (!state)
            return usageError(ctx.command,
                              "--state takes waiting, taken, done, failed or cancelled");
    }
    int status = 0;
    const auto store = openArchive(ctx, status, OpenFor::Reading);
    if (!store) return status;
    const auto jobs = store->jobs(state);
    if (!jobs) return archiveTrouble(ctx, jobs.status);
    // A default ArchiveTime means no time and becomes null.
    const auto timeOrNull = [](ArchiveTime t) {
        return t == ArchiveTime{} ? Json() : Json(archiveTimeText(t));
    };
    if (ctx.args.has("json")) {
        Json list = Json::array();
        for (const Job& j : jobs.value) {
            // result_code and result_message are set only when the job is done or its last attempt
            // failed, null otherwise.
            const bool ended = j.state == JobState::Done || j.lastFailed();
            list.add(Json::object()
                         .set("id", j.id)
                         .set("serial", j.serial)
                         .set("state", jobStateName(j.state))
                         .set("failed_last", j.lastFailed())
                         .set("template", j.templateName)
                         .set("template_sha256", j.templateSha256)
                         .set("line", j.line)
                         .set("bench", j.bench.empty() ? Json() : Json(j.bench))
                         .set("queued", archiveTimeText(j.queued))
                         .set("taken", j.taken ? Json(archiveTimeText(*j.taken)) : Json())
                         .set("lease_until",
                              j.leaseUntil ? Json(archiveTimeText(*j.leaseUntil)) : Json())
                         .set("ended", timeOrNull(j.ended))
                         .set("result_code", ended ? Json(j.resultCode) : Json())
                         .set("result_message", ended ? Json(j.resultMessage) : Json())
                         .set("result", resultOf(j))
                         .set("attempts", attemptsJson(j)));
        }
        printJson(Json::object().set("archive", store->describe()).set("jobs", std::move(list)));
        return 0;
    }
    // The first row holds the column names; an empty bench or end time shows as "-".
    std::vector<std::vector<std::string>> rows = {
        {"serial", "state", "template", "line", "bench", "queued", "ended", "result"}};
    for (const Job& j : jobs.value)
        rows.push_back({oneLine(j.serial), jobStateName(j.state), oneLine(j.templateName),
                        std::to_string(j.line), j.bench.empty() ? "-" : oneLine(j.bench),
                        archiveTimeText(j.queued),
                        j.ended == ArchiveTime{} ? "-" : archiveTimeText(j.ended),
                        oneLine(resultOf(j))});
    printTable(rows, false);
    return 0;
}

// Serials are handled in order; an archive error returns at once without the report. A serial with
// nothing cancelled is looked up: a job a bench holds gives kExitHeld, which overrides, while
// kExitNoInput is set only when no other status is, so kExitHeld wins whatever the order of
// serials.
int runJobsCancel(Context& ctx) {
    int status = 0;
    const auto store = openArchive(ctx, status, OpenFor::Recording);
    if (!store) return status;
    int cancelled = 0, exit = 0;
    for (const std::string& serial : ctx.args.operands) {
        const auto done = store->cancelJobs(serial);
        if (!done) return archiveTrouble(ctx, done.status);
        cancelled += done.value;
        // Only a serial where nothing was cancelled needs the lookup below.
        if (done.value > 0) continue;
        const auto jobs = store->jobsOf(serial);
        if (!jobs) return archiveTrouble(ctx, jobs.status);
        if (const std::string held = heldJob(jobs.value, serial); !held.empty()) {
            std::fprintf(stderr, "qxr %s: %s\n", ctx.command.name, escapedText(held).c_str());
            exit = kExitHeld;
        } else {
            std::fprintf(stderr, "qxr %s: radio %s has no waiting job\n", ctx.command.name,
                         escapedText(serial).c_str());
            if (exit == 0) exit = kExitNoInput;
        }
    }
    FieldReport report(ctx.args.has("json"));
    report.add("archive", "archive", store->describe());
    report.add("cancelled", "cancelled", std::to_string(cancelled), cancelled);
    report.print();
    return exit;
}

// Every serial is tried; the count released is reported either way, and any serial with no held
// job makes the exit kExitNoInput, while an archive error returns at once.
int runJobsRelease(Context& ctx) {
    int status = 0;
    const auto store = openArchive(ctx, status, OpenFor::Recording);
    if (!store) return status;
    const std::string why = ctx.args.value("why");
    int released = 0;
    bool missing = false;
    for (const std::string& serial : ctx.args.operands) {
        const auto done = store->releaseJobs(serial, why);
        if (!done) return archiveTrouble(ctx, done.status);
        released += done.value;
        if (done.value == 0) {
            std::fprintf(stderr, "qxr %s: radio %s has no job a bench holds\n", ctx.command.name,
                         escapedText(serial).c_str());
            missing = true;
        }
    }
    FieldReport report(ctx.args.has("json"));
    report.add("archive", "archive", store->describe());
    report.add("released", "released", std::to_string(released), released);
    report.print();
    return missing ? kExitNoInput : 0;
}

}  // namespace qx::cli
