#pragma once

// expat's work and an importer's work on one collection take about as long
// each: expat runs on a thread of its own and its elements reach the
// importer's visitor, on the thread that asked, in batches. The visitor, and
// whatever it calls (a stop request, the file system), stays on that thread.

#include "library/importers/XmlStream.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace corandel::importer::detail
{

// The elements of one stretch of the document, copied out of expat's
// buffers: each start tag with its attributes, each end tag.
class XmlBatch
{
public:
    void clear() { used = 0; }
    void reserve (std::size_t size);
    std::size_t size() const { return used; }

    void start (const char* name, std::size_t nameSize, int depth, const char* const* attributes);
    void end (const char* name, std::size_t nameSize, int depth);

    // Hands the elements to `visitor` in order; false as soon as it asks
    // to stop.
    bool replay (XmlVisitor& visitor, std::vector<const char*>& pairs) const;

private:
    // Grown, never shrunk: a batch handed back is filled again in place.
    std::vector<char> bytes;
    std::size_t used = 0;

    // Room for `size` more bytes, at the end of those used.
    char* room (std::size_t size);
};

// Batches passed from the parsing thread to the visiting one. At most a few
// are in flight: the parser waits when the visitor falls behind, so memory
// stays a few batches whatever the file's size.
class XmlBatchQueue
{
public:
    // Parser: a cleared batch to fill (one handed back, when there is one).
    XmlBatch spare();
    // Parser: queues a full batch, waiting for room; false once the visitor
    // has stopped.
    bool push (XmlBatch&& batch);
    // Parser: no more batches.
    void close();

    // Visitor: the next batch, waiting for it; false when closed and empty.
    bool pop (XmlBatch& batch);
    // Visitor: gives a replayed batch back for the parser to fill again.
    void giveBack (XmlBatch&& batch);
    // Visitor: wants no more; the parser's next push says so.
    void stop();
    bool stopped();

private:
    static constexpr std::size_t kInFlight = 4;

    std::mutex lock;
    std::condition_variable changed;
    std::deque<XmlBatch> full;
    std::vector<XmlBatch> spares;
    bool closed = false;
    bool stopAsked = false;
};

// Runs `parse` on a thread of its own with a visitor that batches what it is
// handed, and replays the batches to `visitor` here. `parse` reads the whole
// document into the visitor it gets and says how the reading ended. When
// `visitor` asks to stop, the outcome is `stopped`.
XmlRead relayed (XmlVisitor& visitor, const std::function<XmlRead (XmlVisitor&)>& parse);

} // namespace corandel::importer::detail
