// Threaded comments over the engine: a comment's thread (engine::Comment::thread) as
// ThreadedCommentCollection and ThreadedComment, and the workbook's authors
// (WorksheetCollection.threaded_comment_authors) as ThreadedCommentAuthorCollection and
// ThreadedCommentAuthor. A thread lives in its comment, so it moves, copies and goes with the cell.

#include "engine_cells.h"

namespace interop {
namespace bridge {
namespace {

// ---- authors ------------------------------------------------------------------------------------

struct AuthorData {
    // Together the three texts identify an author. A thread entry holds its own copies of them and
    // no pointer to this struct, so find and author_set match entries to authors by comparing all
    // three.
    std::string name, user_id, provider_id;
};

// Orvane.Tabrix.ThreadedCommentAuthor: one author of the workbook (equal for the same author).
class AuthorObject : public EngineObject {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.ThreadedCommentAuthor";
    AuthorObject(WorkbookObject& root, std::shared_ptr<AuthorData> data)
        : EngineObject(bound_type_of<AuthorObject>(), root, false), m_data(std::move(data)) {}
    // The reference is mutable although the method is const, because the data is shared: a change
    // made through one object shows in the collection and in each other AuthorObject over the same
    // data.
    AuthorData& data() const { return *m_data; }
    const std::shared_ptr<AuthorData>& data_ref() const { return m_data; }
    // Objects are equal when they share one AuthorData, not when their texts match. Each call of
    // object_of makes a new wrapper, so comparing wrapper addresses would make an author differ
    // from itself.
    bool equals(const clr::Object& other) const override {
        auto author = dynamic_cast<const AuthorObject*>(&other);
        return author != nullptr && author->m_data == m_data;
    }
    // Hashes the pointer that equals compares, so equal objects get equal hashes. The fold brings
    // the size_t down to an int32_t.
    int32_t hash_code() const override {
        size_t h = std::hash<const void*>()(m_data.get());
        return clr_hash_fold(h);
    }

private:
    // Ownership is shared with the collection's list, so an object handed out earlier keeps its
    // data alive after the author is removed from the list.
    std::shared_ptr<AuthorData> m_data;
};

// Orvane.Tabrix.ThreadedCommentAuthorCollection of a workbook (an owned part), a typed list.
class AuthorCollectionObject : public EngineObject, public TypedList {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.ThreadedCommentAuthorCollection";
    // The authors start as those of the threads the workbook holds (a file's), in their order.
    explicit AuthorCollectionObject(WorkbookObject& root) : EngineObject(bound_type_of<AuthorCollectionObject>(), root, true) {
        ::engine::Workbook& wb = book();
        // Walks sheets, then comments, then entries, and skips a triple that find already knows:
        // entries by A, B and A give the list A, B. The scan belongs to the constructor, so
        // entries written later do not add authors by themselves.
        for (size_t i = 0; i < wb.sheet_count(); ++i)
            for (const ::engine::Comment& c : wb.sheet(i).comments())
                for (const ::engine::ThreadedNote& note : c.thread)
                    if (!find(note))
                        authors.push_back(std::make_shared<AuthorData>(
                            AuthorData{note.author_name, note.author_user_id, note.author_provider_id}));
    }

    // Shared pointers instead of values, so that growing, sorting or erasing the vector never
    // moves the AuthorData that the handed-out objects and current point to.
    std::vector<std::shared_ptr<AuthorData>> authors;
    // Null while no author is chosen. Otherwise it shares the data of the chosen author, so a
    // rename shows here too, and remove_at clears it when that author leaves the list.
    std::shared_ptr<AuthorData> current;

    std::shared_ptr<AuthorObject> object_of(const std::shared_ptr<AuthorData>& data) {
        return std::make_shared<AuthorObject>(root(), data);
    }
    // All three texts must match exactly, so the same name with a different user id is a different
    // author. If two listed authors have the same texts, the first one wins.
    std::shared_ptr<AuthorData> find(const ::engine::ThreadedNote& note) const {
        for (const auto& author : authors)
            if (author->name == note.author_name && author->user_id == note.author_user_id &&
                author->provider_id == note.author_provider_id)
                return author;
        // Null makes the constructor add a new author and makes threaded_get_author answer None.
        return nullptr;
    }

    const clr::Type* element_type() const override { return bound_type(AuthorObject::kClrName); }
    size_t size() const override {
        book();
        return authors.size();
    }
    // Every call gives a fresh wrapper over the listed data. The cast is needed because object_of
    // is not const while the list interface's at is.
    clr::ObjectRef at(size_t index) const override {
        check(index);
        return const_cast<AuthorCollectionObject*>(this)->object_of(authors[index]);
    }
    // With set and insert both refused, authors_add is the one way into the list after
    // construction, so its check for an empty name cannot be passed by.
    void set(size_t, clr::ObjectRef) override {
        throw_not_supported("Authors cannot be set in the collection; use add.");
    }
    void insert(size_t, clr::ObjectRef) override {
        throw_not_supported("Authors cannot be inserted as objects; use add.");
    }
    // Entries written by the removed author keep their copied texts. Only the lookup from entry to
    // author changes: threaded_get_author gives None unless another listed author has the same
    // three texts.
    void remove_at(size_t index) override {
        check(index);
        // This comparison must come before the erase, which moves the later authors down by one
        // place, so that index would then name another author or none.
        if (authors[index] == current)
            current = nullptr;
        authors.erase(authors.begin() + static_cast<long>(index));
    }
    // Each element of order is an old index, placed in its new position: with A, B, C the order 2,
    // 0, 1 gives C, A, B. The result is built aside and swapped in last, so an index that the
    // checked at refuses leaves the list as it was. current is a pointer and needs no adjustment.
    void reorder(const std::vector<size_t>& order) override {
        std::vector<std::shared_ptr<AuthorData>> sorted;
        for (size_t from : order)
            sorted.push_back(authors.at(from));
        authors.swap(sorted);
    }

private:
    // The index is unsigned, so one comparison covers the whole range; an empty list refuses every
    // index.
    void check(size_t index) const {
        if (index >= size())
            throw_out_of_range("index", "Index was out of range. Must be non-negative and less than the size of the collection.");
    }
};

// The key names no owner object and uses 0 as its number, so every caller with the same workbook
// asks for the same part. The entry's author lookup and the workbook's property depend on sharing
// that one list.
std::shared_ptr<AuthorCollectionObject> authors_of(WorkbookObject& root) {
    const clr::Type* type = bound_type_of<AuthorCollectionObject>();
    return root.part<AuthorCollectionObject>(PartKey(nullptr, type, 0), [&] { return new AuthorCollectionObject(root); });
}

// The author a threaded comment is given: an author of this workbook.
std::shared_ptr<AuthorObject> author_argument(EngineObject& owner, void* handle) {
    // Workbooks are told apart by the address of their root object, so an author with identical
    // texts from another workbook is refused too.
    auto author = argument_as<AuthorObject>(handle, "author");
    if (&author->root() != &owner.root())
        throw_argument("The author belongs to another workbook.");
    return author;
}

// ---- threads ------------------------------------------------------------------------------------

// Orvane.Tabrix.ThreadedCommentCollection: the thread of one comment (a view).
class ThreadObject : public SheetItemObject, public TypedList {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.ThreadedCommentCollection";
    // The view keeps the sheet and the comment's position in the sheet's list, not a pointer to
    // the comment. comment() looks it up on each use, so growth of that list leaves no dangling
    // reference here.
    ThreadObject(WorkbookObject& root, std::shared_ptr<::engine::Worksheet> sheet, size_t comment)
        : SheetItemObject(kClrName, root, std::move(sheet), comment) {}
    ::engine::Comment& comment() const { return sheet().comment(position()); }

    const clr::Type* element_type() const override;
    // Read from the live thread each time, so entries added or removed through another view count
    // at once.
    size_t size() const override { return comment().thread.size(); }
    clr::ObjectRef at(size_t index) const override;
    void set(size_t, clr::ObjectRef) override {
        throw_not_supported("Threaded comments cannot be set in the collection; use add.");
    }
    void insert(size_t, clr::ObjectRef) override {
        throw_not_supported("Threaded comments cannot be inserted as objects; use add.");
    }
    void remove_at(size_t index) override {
        ::engine::Comment& c = comment();
        // Checked before the erase, because erasing at or past the end of a vector is undefined
        // behaviour.
        if (index >= c.thread.size())
            throw_out_of_range("index", "Index was out of range. Must be non-negative and less than the size of the collection.");
        c.thread.erase(c.thread.begin() + static_cast<long>(index));
    }
    // Throws instead of ignoring the request, so a caller that sorts a thread learns that nothing
    // was sorted.
    void reorder(const std::vector<size_t>&) override {
        throw_not_supported("A thread keeps the order its comments were written in.");
    }

protected:
    // Tells the base class which list position() counts into: the sheet's comments, not the
    // entries of the thread.
    size_t list_size(const ::engine::Worksheet& sheet) const override { return sheet.comments().size(); }
    const char* what() const override { return "comment"; }
};

// Orvane.Tabrix.ThreadedComment: one entry of a thread (a view).
class ThreadedCommentObject : public SheetItemObject {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.ThreadedComment";
    ThreadedCommentObject(WorkbookObject& root, std::shared_ptr<::engine::Worksheet> sheet, size_t comment, size_t entry)
        : SheetItemObject(kClrName, root, std::move(sheet), comment), m_entry(entry) {}
    ::engine::Comment& comment() const { return sheet().comment(position()); }
    ::engine::ThreadedNote& note() const { return comment().thread[m_entry]; }
    // The base check runs first, since the position is used as an index right after it. Then the
    // entry is held against the present length: in a thread of three, the view of entry 2 throws
    // once an entry is removed, as 2 >= 2.
    void check_usable() const override {
        SheetItemObject::check_usable();
        if (m_entry >= sheet_ref()->comments()[position()].thread.size())
            throw_invalid_operation("The threaded comment has been removed.");
    }
    // All entries of a thread share the comment's position, so the base comparison alone would
    // call them equal; the entry index tells them apart. ThreadObject::at makes a new view on each
    // call, so identity would not do.
    bool equals(const clr::Object& other) const override {
        auto that = dynamic_cast<const ThreadedCommentObject*>(&other);
        return that != nullptr && SheetItemObject::equals(other) && that->m_entry == m_entry;
    }

protected:
    size_t list_size(const ::engine::Worksheet& sheet) const override { return sheet.comments().size(); }
    const char* what() const override { return "comment"; }

private:
    // An index and not a pointer, so it outlives a reallocation of the thread. It stands for
    // whichever entry is at that place: after entry 0 is removed, index 0 shows the former entry
    // 1.
    size_t m_entry;
};

// Defined outside the class because it, like at below, needs ThreadedCommentObject, which is
// declared after ThreadObject.
const clr::Type* ThreadObject::element_type() const { return bound_type(ThreadedCommentObject::kClrName); }

// The entry view gets the comment's position and the entry's index, two different numbers: the
// first counts in the sheet's comments, the second in this thread.
clr::ObjectRef ThreadObject::at(size_t index) const {
    if (index >= size())
        throw_out_of_range("index", "Index was out of range. Must be non-negative and less than the size of the collection.");
    return std::make_shared<ThreadedCommentObject>(const_cast<ThreadObject*>(this)->root(), sheet_ref(), position(), index);
}

// Appends a threaded comment by an author; the index of the entry.
size_t append(::engine::Worksheet& sheet, size_t comment, const std::string& text, const AuthorData& author) {
    ::engine::ThreadedNote note;
    note.text = text;
    // The author's texts are copied into the note, which keeps no link to the AuthorData. That is
    // why author_set has to walk the threads when an author changes.
    note.author_name = author.name;
    note.author_user_id = author.user_id;
    note.author_provider_id = author.provider_id;
    // The time is the local time as a serial number in the workbook's own date system, the same
    // one threaded_get_created uses to turn it back into a date.
    note.created = ::engine::local_now_serial(sheet.workbook().date_system());
    ::engine::Comment& c = sheet.comment(comment);
    c.thread.push_back(std::move(note));
    // The new entry is last, so its index is the length less one: 0 for the first entry of a
    // thread.
    return c.thread.size() - 1;
}

// ---- CommentCollection and Comment members ------------------------------------------------------

// AddThreadedComment: the cell's comment (made when it has none) gets the entry; its index.
int32_t add_threaded(CommentCollectionObject& comments, int32_t row, int32_t column, const StringArg* text_arg, void* author) {
    ::engine::Worksheet& sheet = comments.sheet();
    ::engine::check_cell(row, column);
    // The text and the author are both resolved before the comment is looked up or made, so a
    // refused argument leaves no empty comment behind on the cell.
    std::string entry = text(text_arg, "text");
    auto by = author_argument(comments, author);
    long index = sheet.comment_index(row, column);
    // A negative index means that the cell has no comment. The new one gets an empty text and the
    // author's name; the words themselves go only into the thread entry.
    if (index < 0)
        index = static_cast<long>(sheet.add_comment(row, column, "", by->data().name));
    append(sheet, static_cast<size_t>(index), entry, by->data());
    // This is the comment's position in the sheet's list, not the entry's place in the thread,
    // which append returns and which is dropped here. thread_add returns the entry's place
    // instead.
    return static_cast<int32_t>(index);
}

int32_t comments_add_threaded(void* self, int32_t row, int32_t column, const StringArg* text, void* author) {
    return call<int32_t>(-1, [&] { return add_threaded(*receiver_as<CommentCollectionObject>(self), row, column, text, author); });
}

// The cell name is parsed inside call, so a malformed name is handled in the same way as any other
// refused argument.
int32_t comments_add_threaded_named(void* self, const StringArg* cell_name, const StringArg* text_arg, void* author) {
    return call<int32_t>(-1, [&] {
        ::engine::CellPos pos = ::engine::parse_cell_name(text(cell_name, "cellName"));
        return add_threaded(*receiver_as<CommentCollectionObject>(self), pos.row, pos.column, text_arg, author);
    });
}

// Null stands for a cell without a comment. A comment whose thread is empty still gives a
// collection, of size 0.
void* thread_at(CommentCollectionObject& comments, int32_t row, int32_t column) {
    ::engine::check_cell(row, column);
    long index = comments.sheet().comment_index(row, column);
    if (index < 0)
        return nullptr;
    return handle_of(std::make_shared<ThreadObject>(comments.root(), comments.sheet_ref(), static_cast<size_t>(index)));
}

void* comments_get_threads(void* self, int32_t row, int32_t column) {
    return call<void*>(nullptr, [&] { return thread_at(*receiver_as<CommentCollectionObject>(self), row, column); });
}

void* comments_get_threads_named(void* self, const StringArg* cell_name) {
    return call<void*>(nullptr, [&] {
        ::engine::CellPos pos = ::engine::parse_cell_name(text(cell_name, "cellName"));
        return thread_at(*receiver_as<CommentCollectionObject>(self), pos.row, pos.column);
    });
}

const EngineClass<api::CommentCollection::type> kCommentCollectionThreads = {
    ENGINE_METHOD(api::CommentCollection::call_000_AddThreadedComment, comments_add_threaded),
    ENGINE_METHOD(api::CommentCollection::call_001_AddThreadedComment, comments_add_threaded_named),
    ENGINE_METHOD(api::CommentCollection::call_000_GetThreadedComments, comments_get_threads),
    ENGINE_METHOD(api::CommentCollection::call_001_GetThreadedComments, comments_get_threads_named),
};

// No flag is stored: a comment is threaded as long as its thread has an entry, so adding the first
// entry or removing the last one changes the answer.
bool comment_is_threaded(void* self) {
    return call<bool>(false, [&] { return !receiver_as<CommentObject>(self)->comment().thread.empty(); });
}

// The comment already exists here, so an unthreaded one gives an empty collection, which
// thread_add can then fill.
void* comment_get_threads(void* self) {
    return call<void*>(nullptr, [&] {
        auto comment = receiver_as<CommentObject>(self);
        return handle_of(std::make_shared<ThreadObject>(comment->root(), comment->sheet_ref(), comment->position()));
    });
}

const EngineClass<api::Comment::type> kCommentThreads = {
    ENGINE_METHOD(api::Comment::get_IsThreadedComment, comment_is_threaded),
    ENGINE_METHOD(api::Comment::get_ThreadedComments, comment_get_threads),
};

// ---- ThreadedCommentCollection and ThreadedComment ----------------------------------------------

int32_t thread_add(void* self, const StringArg* text_arg, void* author) {
    return call<int32_t>(-1, [&] {
        auto thread = receiver_as<ThreadObject>(self);
        // Both arguments are resolved before append runs, so a refusal leaves the thread
        // unchanged.
        std::string entry = text(text_arg, "text");
        auto by = author_argument(*thread, author);
        return static_cast<int32_t>(append(thread->sheet(), thread->position(), entry, by->data()));
    });
}

const EngineClass<api::ThreadedCommentCollection::type> kThreadedCommentCollection = {
    ENGINE_METHOD(api::ThreadedCommentCollection::call_000_Add, thread_add),
};

// The cell belongs to the comment and not to the entry, so every entry of a thread gives the same
// row and column.
int32_t threaded_get_row(void* self) {
    return call<int32_t>(0, [&] { return receiver_as<ThreadedCommentObject>(self)->comment().cell.row; });
}
int32_t threaded_get_column(void* self) {
    return call<int32_t>(0, [&] { return receiver_as<ThreadedCommentObject>(self)->comment().cell.column; });
}
PyRef threaded_get_notes(void* self) {
    return call<PyRef>(nullptr, [&] { return new_text(receiver_as<ThreadedCommentObject>(self)->note().text); });
}
void threaded_set_notes(void* self, const StringArg* value) {
    call_void([&] {
        auto entry = receiver_as<ThreadedCommentObject>(self);
        // The value is converted into a local first, so a refused one leaves the old text in
        // place.
        std::string notes = text(value, "value");
        entry->note().text = notes;
    });
}
// The author among the workbook's authors (None when it was removed from them).
void* threaded_get_author(void* self) {
    return call<void*>(nullptr, [&] {
        auto entry = receiver_as<ThreadedCommentObject>(self);
        auto authors = authors_of(entry->root());
        // The entry holds only texts, so its author is searched for by value. The result shares
        // its data with the list and therefore equals the object the collection itself gives for
        // that author.
        std::shared_ptr<AuthorData> found = authors->find(entry->note());
        return found ? handle_of(authors->object_of(found)) : nullptr;
    });
}
void threaded_set_author(void* self, void* author) {
    call_void([&] {
        auto entry = receiver_as<ThreadedCommentObject>(self);
        auto by = author_argument(*entry, author);
        ::engine::ThreadedNote& note = entry->note();
        // All three texts are replaced together, since find needs all of them to match. The
        // entry's text and creation time stay as they are.
        note.author_name = by->data().name;
        note.author_user_id = by->data().user_id;
        note.author_provider_id = by->data().provider_id;
    });
}
void threaded_get_created(void* self, DateTimeRecord* out) {
    call_void([&] {
        auto entry = receiver_as<ThreadedCommentObject>(self);
        fill_datetime(out, entry->note().created, entry->book().date_system());
    });
}
void threaded_set_created(void* self, int64_t word) {
    call_void([&] {
        auto entry = receiver_as<ThreadedCommentObject>(self);
        // The word is converted with the workbook's date system before the note is touched, so the
        // stored serial can be read back with the same system.
        double serial = serial_of(word, entry->book().date_system());
        entry->note().created = serial;
    });
}

const EngineClass<api::ThreadedComment::type> kThreadedComment = {
    ENGINE_METHOD(api::ThreadedComment::get_Row, threaded_get_row),
    ENGINE_METHOD(api::ThreadedComment::get_Column, threaded_get_column),
    ENGINE_METHOD(api::ThreadedComment::get_Notes, threaded_get_notes),
    ENGINE_METHOD(api::ThreadedComment::set_Notes, threaded_set_notes),
    ENGINE_METHOD(api::ThreadedComment::get_Author, threaded_get_author),
    ENGINE_METHOD(api::ThreadedComment::set_Author, threaded_set_author),
    ENGINE_METHOD(api::ThreadedComment::get_CreatedTime, threaded_get_created),
    ENGINE_METHOD(api::ThreadedComment::set_CreatedTime, threaded_set_created),
};

// ---- authors' members ---------------------------------------------------------------------------

void* worksheets_get_authors(void* self) {
    // Goes through authors_of, so an author added or removed in this collection is seen by the
    // entries' author lookup as well.
    return call<void*>(nullptr, [&] {
        auto list = receiver_as<WorksheetCollectionObject>(self);
        return handle_of(authors_of(list->root()));
    });
}

const EngineClass<api::WorksheetCollection::type> kWorksheetCollectionAuthors = {
    ENGINE_METHOD(api::WorksheetCollection::get_ThreadedCommentAuthors, worksheets_get_authors),
};

// Add(name, user_id, provider_id): a new author (the name is required); its index.
int32_t authors_add(void* self, const StringArg* name, const StringArg* user_id, const StringArg* provider_id) {
    return call<int32_t>(-1, [&] {
        auto authors = receiver_as<AuthorCollectionObject>(self);
        auto data = std::make_shared<AuthorData>();
        data->name = text(name, "name");
        if (data->name.empty())
            throw_argument("An author needs a name. (Parameter 'name')");
        // Both ids are optional and start as empty strings in the new AuthorData.
        optional_text(user_id, data->user_id);
        optional_text(provider_id, data->provider_id);
        // No search for an equal author is made: adding the same texts to an empty list twice
        // gives the indexes 0 and 1.
        authors->authors.push_back(data);
        return static_cast<int32_t>(authors->authors.size() - 1);
    });
}

void* authors_get_current(void* self) {
    return call<void*>(nullptr, [&] {
        auto authors = receiver_as<AuthorCollectionObject>(self);
        return authors->current ? handle_of(authors->object_of(authors->current)) : nullptr;
    });
}

void authors_set_current(void* self, void* author) {
    call_void([&] {
        auto authors = receiver_as<AuthorCollectionObject>(self);
        // None is a valid value here and clears the choice, so it is handled before
        // author_argument, which expects an author.
        if (author == nullptr) {
            authors->current = nullptr;
            return;
        }
        // The AuthorData itself is shared, not copied; remove_at recognises the current author by
        // this pointer.
        authors->current = author_argument(*authors, author)->data_ref();
    });
}

const EngineClass<api::ThreadedCommentAuthorCollection::type> kAuthorCollection = {
    ENGINE_METHOD(api::ThreadedCommentAuthorCollection::call_000_Add, authors_add),
    ENGINE_METHOD(api::ThreadedCommentAuthorCollection::get_CurrentPerson, authors_get_current),
    ENGINE_METHOD(api::ThreadedCommentAuthorCollection::set_CurrentPerson, authors_set_current),
};

// The pointer to member selects the text to read, so one function serves all three getters.
PyRef author_get(void* self, std::string AuthorData::*field) {
    return call<PyRef>(nullptr, [&] { return new_text(receiver_as<AuthorObject>(self)->data().*field); });
}
// Writes one of the three texts, chosen by field, and carries the change into the threads.
// required is true for the name only; the ids may be empty.
void author_set(void* self, const StringArg* value, std::string AuthorData::*field, bool required) {
    call_void([&] {
        auto author = receiver_as<AuthorObject>(self);
        // The new value is fully checked before the walk below, so a refusal changes neither the
        // author nor an entry.
        std::string v;
        if (required) {
            v = text(value, "value");
            if (v.empty())
                throw_argument("An author needs a name. (Parameter 'value')");
        } else {
            optional_text(value, v);
        }
        // The threaded comments written by the author follow the change.
        AuthorData before = author->data();
        ::engine::Workbook& wb = author->book();
        // Covers every sheet of the workbook, because entries carry copies of the texts and an
        // author may have written on several sheets.
        for (size_t i = 0; i < wb.sheet_count(); ++i) {
            ::engine::Worksheet& sheet = wb.sheet(i);
            for (size_t k = 0; k < sheet.comments().size(); ++k)
                for (::engine::ThreadedNote& note : sheet.comment(k).thread)
                    if (note.author_name == before.name && note.author_user_id == before.user_id &&
                        note.author_provider_id == before.provider_id) {
                        // Starts from the old triple and replaces one text: with the user id
                        // changed from u1 to u2, an entry of (Ann, u1, p) becomes (Ann, u2, p).
                        AuthorData after = before;
                        after.*field = v;
                        note.author_name = after.name;
                        note.author_user_id = after.user_id;
                        note.author_provider_id = after.provider_id;
                    }
        }
        // The listed author changes along with its entries. If only one side were updated, find
        // would stop matching them and threaded_get_author would give None.
        author->data().*field = v;
    });
}
PyRef author_get_name(void* self) { return author_get(self, &AuthorData::name); }
PyRef author_get_user_id(void* self) { return author_get(self, &AuthorData::user_id); }
PyRef author_get_provider_id(void* self) { return author_get(self, &AuthorData::provider_id); }
void author_set_name(void* self, const StringArg* v) { author_set(self, v, &AuthorData::name, true); }
void author_set_user_id(void* self, const StringArg* v) { author_set(self, v, &AuthorData::user_id, false); }
void author_set_provider_id(void* self, const StringArg* v) { author_set(self, v, &AuthorData::provider_id, false); }

const EngineClass<api::ThreadedCommentAuthor::type> kAuthor = {
    ENGINE_METHOD(api::ThreadedCommentAuthor::get_Name, author_get_name),
    ENGINE_METHOD(api::ThreadedCommentAuthor::set_Name, author_set_name),
    ENGINE_METHOD(api::ThreadedCommentAuthor::get_UserId, author_get_user_id),
    ENGINE_METHOD(api::ThreadedCommentAuthor::set_UserId, author_set_user_id),
    ENGINE_METHOD(api::ThreadedCommentAuthor::get_ProviderId, author_get_provider_id),
    ENGINE_METHOD(api::ThreadedCommentAuthor::set_ProviderId, author_set_provider_id),
};

}  // namespace
}  // namespace bridge
}  // namespace interop
