// The append and remove shared by the agent and obstacle lists, which differ only in payload.
#pragma once

#include <cstdio>

template <typename List, typename Record>
void AppendRecord(List* list, Record* record) {
    record->prev = list->tail;
    record->next = nullptr;
    if (list->head == nullptr) list->head = record;
    if (list->tail != nullptr) list->tail->next = record;
    list->tail = record;
    list->count++;
}

// Does not search: the record must belong to the list. It is released on return.
template <typename List, typename Record>
void RemoveRecord(List* list, Record* record, const char* nullMessage) {
    if (list == nullptr || record == nullptr) {
        std::puts(nullMessage);
        std::fflush(stdout);
        return;
    }
    if (list->count <= 0) return;
    if (list->head == record) list->head = record->next;
    if (list->tail == record) list->tail = record->prev;
    if (record->prev != nullptr) record->prev->next = record->next;
    if (record->next != nullptr) record->next->prev = record->prev;
    list->count--;
    delete record;
}
