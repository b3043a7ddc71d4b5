/*
 * Spreads one XML reading over two threads: a second thread parses and packs the elements into
 * byte batches, and the calling thread replays them to the visitor. Batches go round: the parser
 * takes a spare, fills it and pushes it; the visitor's side pops it, replays it and gives it back.
 * One mutex guards the queue's lists and flags. close() tells the visitor's side that nothing more
 * comes and stop() tells the parser that nothing more is wanted, so neither is left waiting when
 * relayed() joins the thread.
 */
#include "library/importers/XmlRelay.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <system_error>
#include <thread>

namespace corandel::importer::detail
{
namespace
{

// A batch is handed over once it holds this much (one huge element makes
// one batch of its own size).
constexpr std::size_t kBatchBytes = 256 * 1024;

enum class Tag : char { start, end };

// Copied into a batch and out again as raw bytes, so it must stay trivially copyable. The
// null-ended name and attribute texts follow it.
struct Head
{
    Tag tag;
    std::int32_t depth;
    std::uint32_t nameSize;
    std::uint32_t attributeCount;
};

// What the parser's thread hands its elements to: they are copied into
// batches, and the batches queued for the visitor.
class Batcher final : public XmlVisitor
{
public:
    explicit Batcher (XmlBatchQueue& q) : queue (q), batch (q.spare()) {}

    void start (std::string_view name, int depth, const XmlAttributes& attributes) override
    {
        batch.start (name.data(), name.size(), depth, attributes.pairs());
        // start() has no way to say stop: a refused batch is remembered in going and reported by
        // the next end().
        if (batch.size() >= kBatchBytes)
            going = going && handOver();
    }

    bool end (std::string_view name, int depth) override
    {
        batch.end (name.data(), name.size(), depth);
        if (batch.size() >= kBatchBytes)
            going = going && handOver();
        return going;
    }

    // The last batch, however full.
    void flush()
    {
        if (going && batch.size() > 0)
            handOver();
    }

private:
    XmlBatchQueue& queue;
    XmlBatch batch;
    bool going = true;

    bool handOver()
    {
        const bool taken = queue.push (std::move (batch));
        // A moved-from batch keeps its old used count with no bytes behind it, so it is replaced
        // before anything more is written.
        batch = queue.spare();
        return taken;
    }
};

} // namespace

void XmlBatch::reserve (std::size_t size)
{
    if (size > bytes.size())
        bytes.resize (size);
}

char* XmlBatch::room (std::size_t size)
{
    if (used + size > bytes.size())
        bytes.resize (std::max (2 * bytes.size(), used + size));
    auto* at = bytes.data() + used;
    used += size;
    return at;
}

void XmlBatch::start (const char* name, std::size_t nameSize, int depth, const char* const* attributes)
{
    // Each text's length is taken once, and the element's room at once.
    std::array<std::size_t, 64> lengths;
    // NODE with TYPE=FOLDER takes a Head and 5 + 5 + 7 bytes, each text with its null. Texts past
    // the 64th are measured again when copied.
    std::size_t count = 0, total = sizeof (Head) + nameSize + 1;
    for (auto* a = attributes; *a != nullptr; ++a, ++count)
    {
        const auto length = std::strlen (*a);
        if (count < lengths.size())
            lengths[count] = length;
        total += length + 1;
    }
    const Head head { Tag::start, depth, (std::uint32_t) nameSize, (std::uint32_t) (count / 2) };
    char* at = room (total);
    std::memcpy (at, &head, sizeof (head));
    at += sizeof (head);
    std::memcpy (at, name, nameSize);
    at[nameSize] = 0;
    at += nameSize + 1;
    for (std::size_t i = 0; i < count; ++i)
    {
        const auto length = i < lengths.size() ? lengths[i] : std::strlen (attributes[i]);
        std::memcpy (at, attributes[i], length + 1);
        at += length + 1;
    }
}

void XmlBatch::end (const char* name, std::size_t nameSize, int depth)
{
    const Head head { Tag::end, depth, (std::uint32_t) nameSize, 0 };
    char* at = room (sizeof (head) + nameSize + 1);
    std::memcpy (at, &head, sizeof (head));
    std::memcpy (at + sizeof (head), name, nameSize);
    at[sizeof (head) + nameSize] = 0;
}

bool XmlBatch::replay (XmlVisitor& visitor, std::vector<const char*>& pairs) const
{
    const char* at = bytes.data();
    const char* const stop = at + used;
    while (at < stop)
    {
        Head head;
        // Heads lie at any byte offset, so they are copied out rather than read in place.
        std::memcpy (&head, at, sizeof (head));
        at += sizeof (head);
        const std::string_view name (at, head.nameSize);
        at += head.nameSize + 1;
        if (head.tag == Tag::end)
        {
            if (! visitor.end (name, head.depth))
                return false;
            continue;
        }
        pairs.clear();
        for (std::uint32_t i = 0; i < 2 * head.attributeCount; ++i)
        {
            pairs.push_back (at);
            at += std::strlen (at) + 1;
        }
        pairs.push_back (nullptr);
        visitor.start (name, head.depth, XmlAttributes (pairs.data()));
    }
    return true;
}

XmlBatch XmlBatchQueue::spare()
{
    const std::lock_guard<std::mutex> held (lock);
    if (spares.empty())
    {
        XmlBatch batch;
        // Room for 320 KiB: a batch is handed over once it reaches 256 KiB, so a last element of
        // up to 64 KiB fits without growing.
        batch.reserve (kBatchBytes + kBatchBytes / 4);
        return batch;
    }
    auto batch = std::move (spares.back());
    spares.pop_back();
    batch.clear();
    return batch;
}

bool XmlBatchQueue::push (XmlBatch&& batch)
{
    std::unique_lock<std::mutex> held (lock);
    // Waking on stopAsked too keeps the parser from waiting for room that a visitor who has
    // stopped will never make.
    changed.wait (held, [this] { return stopAsked || full.size() < kInFlight; });
    if (stopAsked)
        return false;
    full.push_back (std::move (batch));
    changed.notify_all();
    return true;
}

void XmlBatchQueue::close()
{
    const std::lock_guard<std::mutex> held (lock);
    closed = true;
    changed.notify_all();
}

bool XmlBatchQueue::pop (XmlBatch& batch)
{
    std::unique_lock<std::mutex> held (lock);
    changed.wait (held, [this] { return closed || ! full.empty(); });
    if (full.empty())
        return false;
    batch = std::move (full.front());
    full.pop_front();
    changed.notify_all();
    return true;
}

void XmlBatchQueue::giveBack (XmlBatch&& batch)
{
    const std::lock_guard<std::mutex> held (lock);
    if (spares.size() < kInFlight)
        spares.push_back (std::move (batch));
}

void XmlBatchQueue::stop()
{
    const std::lock_guard<std::mutex> held (lock);
    stopAsked = true;
    changed.notify_all();
}

bool XmlBatchQueue::stopped()
{
    const std::lock_guard<std::mutex> held (lock);
    return stopAsked;
}

XmlRead relayed (XmlVisitor& visitor, const std::function<XmlRead (XmlVisitor&)>& parse)
{
    XmlBatchQueue queue;
    XmlRead outcome;
    std::thread parser;
    try
    {
        parser = std::thread ([&]
        {
            Batcher batcher (queue);
            outcome = parse (batcher);
            // Flushed before close(), or pop() could report the end with the last batch still to
            // come.
            batcher.flush();
            queue.close();
        });
    }
    catch (const std::system_error&)
    {
        // No thread to be had: the same reading, only one after the other.
        return parse (visitor);
    }

    bool going = true;
    std::vector<const char*> pairs;
    for (XmlBatch batch; going && queue.pop (batch);)
    {
        going = batch.replay (visitor, pairs);
        queue.giveBack (std::move (batch));
    }
    // Must come before join(), which would otherwise wait on a parser stuck in push().
    if (! going)
        queue.stop();
    parser.join();
    // join() makes the parser's write to outcome visible here. After a stop it is set aside, as
    // the parser may have read to the end unaware.
    return going ? outcome : XmlRead { XmlRead::stopped, {} };
}

} // namespace corandel::importer::detail
