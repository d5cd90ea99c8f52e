#pragma once

#include <QHash>
#include <QString>

#include <list>
#include <memory>

namespace server {

// Values kept by text, at most about `capacity` of them: when an insertion makes one too many,
// the least recently used entry that nobody holds is dropped, one at a time. An entry somebody
// still holds (a statement running, a translation being executed) is never dropped: its holder
// shares it, so the cache may then hold more than its capacity until it is released.
template <typename Value>
class LruCache {
public:
    explicit LruCache(int capacity) : capacity_(capacity) {}

    // The value of `key`, now the most recently used; null when there is none.
    std::shared_ptr<Value> find(const QString &key)
    {
        const auto it = index_.constFind(key);
        if (it == index_.constEnd())
            return {};
        order_.splice(order_.begin(), order_, it.value());
        return it.value()->value;
    }

    // Adds (or replaces) `key`, then drops what is over the capacity.
    void insert(const QString &key, std::shared_ptr<Value> value)
    {
        const auto it = index_.constFind(key);
        if (it != index_.constEnd()) {
            it.value()->value = std::move(value);
            order_.splice(order_.begin(), order_, it.value());
            return;
        }
        order_.push_front({key, std::move(value)});
        index_.insert(key, order_.begin());
        evictOverCapacity();
    }

    void clear()
    {
        index_.clear();
        order_.clear();
    }

    int size() const { return int(index_.size()); }

private:
    struct Entry {
        QString key;
        std::shared_ptr<Value> value;
    };

    void evictOverCapacity()
    {
        auto it = order_.end();
        while (int(index_.size()) > capacity_ && it != order_.begin()) {
            --it;
            if (it->value.use_count() > 1)   // held by a caller: in use
                continue;
            index_.remove(it->key);
            it = order_.erase(it);
        }
    }

    int capacity_;
    std::list<Entry> order_;   // most recently used first
    QHash<QString, typename std::list<Entry>::iterator> index_;
};

} // namespace server
