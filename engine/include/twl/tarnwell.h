/*
 * tarnwell.h: the public face of the storage engine libtwldrv.so.
 *
 * Everything a host needs is here: the definition block a host hands in with
 * every call (FileBlock and its key and memo descriptors), the operation
 * codes, the error codes, the registration record, the single entry TARNWELL
 * and the table of host callbacks. Everything else stays inside engine/.
 *
 * Plain C so that any host can load the library; the engine is C++ inside and
 * converts its internal status to an error code exactly once, at the entry.
 *
 * Ownership: the host owns every FileBlock, descriptor, name text, layout
 * stream and record buffer, and keeps them alive and unmoved from the first
 * call on a FileBlock until a call frees its handle (Close, Create, CopyFile,
 * Remove, Rename, "FREEFILE", "VALIDATEFILE", or error 37). The engine owns
 * the TableHandle it stores in FileBlock::handle and the memo buffers it
 * stores in TwlMemoDesc::buffer; the host must not free either.
 */
#ifndef TWL_TARNWELL_H
#define TWL_TARNWELL_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define TWL_EXPORT __attribute__((visibility("default")))
#else
#define TWL_EXPORT
#endif

/* ---- definition block ------------------------------------------------- */

/* FileBlock::attributes bits. */
enum {
    TWL_ATTR_BIT1 = 0x02,      /* copied into the handle, no effect */
    TWL_ATTR_CREATE = 0x04,    /* the file may be created by Create */
    TWL_ATTR_BIT3 = 0x08,      /* copied into the handle, no effect */
    TWL_ATTR_OEM = 0x20        /* text stored as OEM, converted on every transfer */
};

/* Key descriptor attribute byte A. */
enum {
    TWL_KEY_DUPLICATES = 0x01, /* duplicates allowed */
    TWL_KEY_OPTIONAL = 0x02,   /* no entry when all key fields are empty */
    TWL_KEY_NOCASE = 0x04,     /* case-insensitive text */
    TWL_KEY_CARRY08 = 0x08,    /* carried along */
    TWL_KEY_CARRY10 = 0x10,    /* carried along, ignored in definition compares */
    TWL_KEYB_DEFERRED = 0x40   /* attribute byte B: deferred key / dynamic index */
};

/* Memo descriptor attribute byte. */
enum {
    TWL_MEMO_BINARY = 0x02,    /* never converted between character sets */
    TWL_MEMO_BLOB = 0x04       /* variable size with a 4-byte length */
};

/* Field descriptor stream item and type codes. */
enum {
    TWL_FD_END = 0,
    TWL_FD_GROUP = 22,
    TWL_FD_DIM = 23,
    TWL_FD_FIELD = 24,

    TWL_T_BYTE = 1,
    TWL_T_SHORT = 2,
    TWL_T_USHORT = 3,
    TWL_T_LONG = 6,
    TWL_T_ULONG = 7,
    TWL_T_SREAL = 8,
    TWL_T_REAL = 9,
    TWL_T_DECIMAL = 10,
    TWL_T_STRING = 18,   /* fixed-length, blank padded */
    TWL_T_CSTRING = 19,  /* zero-terminated in n bytes */
    TWL_T_PSTRING = 20,  /* leading length byte in n bytes */
    TWL_T_GROUP = 22
};

typedef struct TwlKeyDesc {
    const char* name;          /* e.g. "RAC:RESOURCE_KEY" */
    uint16_t nameLen;
    const char* name2;         /* second name; may be empty */
    uint16_t name2Len;
    void* engineRef;           /* filled by the engine: its key-table entry */
    uint8_t attrA;             /* TWL_KEY_* */
    uint8_t attrB;             /* TWL_KEYB_DEFERRED */
    uint8_t componentCount;
    /* 1-based field number (ascending), or ~(0-based field number) (descending) */
    const uint16_t* components;
} TwlKeyDesc;

typedef struct TwlMemoDesc {
    const char* name;          /* e.g. "CLI:ADDRESS" */
    uint16_t nameLen;
    const char* name2;
    uint16_t name2Len;
    uint8_t* buffer;           /* filled by the engine: memoSize bytes, blank filled */
    void* engineRef;           /* filled by the engine: its memo-table entry */
    uint8_t attributes;        /* TWL_MEMO_* */
    uint16_t size;             /* at most 64000 */
} TwlMemoDesc;

typedef struct FileBlock {
    const void* entry;         /* which driver serves the file (the host's business) */
    const char* name;          /* path, optionally "\!" and a table name */
    uint16_t nameLen;
    const char* driverText;    /* copied into the handle, not interpreted */
    uint16_t driverTextLen;
    const char* ownerPassword; /* empty, or the owner password (switches on the cipher) */
    uint16_t ownerPasswordLen;
    uint8_t attributes;        /* TWL_ATTR_* */
    uint8_t keyCount;          /* at most 240 */
    uint8_t memoCount;         /* at most 255 */
    uint16_t recordLength;     /* at most 64000 */
    const uint8_t* layout;     /* field descriptor stream */
    TwlKeyDesc* const* keys;   /* keyCount pointers */
    TwlMemoDesc* const* memos; /* memoCount pointers */
    uint8_t* record;           /* the record buffer */
    void* handle;              /* 0 until the engine made the TableHandle; engine-owned */
} FileBlock;

/* ---- operations --------------------------------------------------------- */

/* One argument item; which member an operation reads is given per code below. */
typedef struct TwlText {
    const char* ptr;
    uint32_t len;
} TwlText;

typedef union TwlArg {
    int16_t i16;
    int32_t i32;
    TwlKeyDesc* key;
    TwlText text;
} TwlArg;

typedef enum EngineOp {
    TWL_Add = 1,                        /* add the record buffer, keys and memos */
    TWL_IsAtStart = 2,                  /* -> 1 when Previous would find nothing */
    TWL_BuildAllKeys = 3,               /* rebuild every key but deferred ones */
    TWL_Append = 4,                     /* add without maintaining keys */
    TWL_BuildDynamicIndex = 5,          /* (key, text components) */
    TWL_BuildKey = 6,                   /* (key) rebuild one key */
    TWL_Close = 7,                      /* close the table */
    TWL_Commit = 8,                     /* commit the transaction */
    TWL_CopyFile = 9,                   /* (text new name) copy the table */
    TWL_Create = 10,                    /* create the table */
    TWL_Delete = 11,                    /* delete the current record */
    TWL_AnyKeyWouldDuplicate = 12,      /* -> 1 when any key would duplicate */
    TWL_Empty = 13,                     /* delete all records */
    TWL_IsAtEnd = 14,                   /* -> 1 when Next would find nothing */
    TWL_GetByKey = 15,                  /* (key) read by the buffer's key value */
    TWL_GetByRecordNumber = 16,         /* (i32 record number) */
    TWL_GetByRecordNumberSized = 17,    /* (i32 record number, i16 length ignored) */
    TWL_Hold = 18,                      /* hold the next record read, no limit */
    TWL_HoldFor = 19,                   /* (i16 seconds) hold, waiting at most that long */
    TWL_LockFile = 20,                  /* lock the table against other stations */
    TWL_LockFileFor = 21,               /* (i16 seconds) */
    TWL_BeginTransaction = 22,
    TWL_FileName = 23,                  /* -> text: full path once open, else the name */
    TWL_Next = 24,                      /* read the next record in the current order */
    TWL_Open = 25,                      /* (i16 access mode) */
    TWL_RebuildAndTrim = 26,            /* rebuild keys, cut the file to its end */
    TWL_CurrentRecordNumber = 27,       /* -> record number */
    TWL_CurrentRecordNumberForKey = 28, /* (key) -> record number */
    TWL_EndStream = 29,
    TWL_Put = 30,                       /* rewrite the current record */
    TWL_Previous = 31,
    TWL_RecordCount = 32,               /* -> count */
    TWL_KeyEntryCount = 33,             /* (key) -> count */
    TWL_BuildFilteredIndex = 34,        /* (key, text components, text filter) */
    TWL_Release = 36,                   /* release the held record */
    TWL_Remove = 37,                    /* delete the table (or the file) */
    TWL_Rename = 38,                    /* (text new name) */
    TWL_Rollback = 40,
    TWL_SetFileStart = 41,
    TWL_SetByKeyValueInRecordOrder = 42,/* (key) */
    TWL_SetRecordNumber = 43,           /* (i32 record number) */
    TWL_SetKeyStart = 44,               /* (key) */
    TWL_SetKeyValue = 45,               /* (key) */
    TWL_SetKeyRecordNumber = 46,        /* (key, i32 record number) */
    TWL_SetKeyValueRecordNumber = 47,   /* (key, i32 record number) */
    TWL_Share = 48,                     /* (i16 access mode) as Open */
    TWL_Skip = 49,                      /* (i16 signed count) */
    TWL_UnlockFile = 50,
    TWL_ByteSize = 52,                  /* -> count */
    TWL_PutRecordNumber = 54,           /* (i32 record number) */
    TWL_BeginStream = 56,
    TWL_KeyWouldDuplicate = 57,         /* (key) -> 1 or 0 */
    TWL_Watch = 58,                     /* watch the next record read */
    TWL_Send = 60,                      /* (text command) -> text */
    TWL_FilePosition = 61,              /* -> 4-byte text */
    TWL_KeyPosition = 62,               /* (key) -> text */
    TWL_SetFilePosition = 63,           /* (text position) */
    TWL_SetKeyPosition = 64,            /* (key, text position) */
    TWL_NoMemo = 65,                    /* the next read leaves memos unread */
    TWL_GetByFilePosition = 66,         /* (text position) */
    TWL_GetByKeyPosition = 67,          /* (key, text position) */
    TWL_CurrentKeyNumber = 73,          /* -> 1-based key number, 0 record order */
    TWL_Probe = 74,                     /* -> 0, no checks */
    TWL_ReadBlobSlice = 75,             /* (i16 memo, i32 start, i32 end) -> text */
    TWL_WriteBlobSlice = 76,            /* (i16 memo, i32 start, i32 end, text) */
    TWL_BlobSize = 77,                  /* (i16 memo) -> length */
    TWL_SetBlobProperty = 78,           /* (i16 memo, text property, text value) */
    TWL_GetBlobProperty = 79            /* (i16 memo, text property) -> text */
} EngineOp;

/* Access modes of Open / Share: the DOS open-mode byte. */
enum {
    TWL_ACCESS_READ = 0x00,
    TWL_ACCESS_WRITE = 0x01,
    TWL_ACCESS_READWRITE = 0x02,
    TWL_SHARE_COMPAT = 0x00,
    TWL_SHARE_DENY_ALL = 0x10,
    TWL_SHARE_DENY_WRITE = 0x20,
    TWL_SHARE_DENY_READ = 0x30,
    TWL_SHARE_DENY_NONE = 0x40,
    TWL_MODE_APP = 0x42          /* what the application always passes */
};

/* Error codes the engine reports through TwlHost::setError. */
enum {
    TWL_OK = 0,
    TWL_ENOTFOUND = 2,        /* table name not in the file; file or path not found */
    TWL_EPATH = 3,
    TWL_ETOOMANY = 4,
    TWL_EACCESS = 5,          /* write without access; held by another; short write */
    TWL_ENOMEM = 8,
    TWL_ELOCKED = 32,         /* table locked by another station */
    TWL_ENORECORD = 33,       /* no current record / position; past the end */
    TWL_ENOTFOUNDREC = 35,    /* Get...: no such record */
    TWL_ENOTTWL = 36,         /* not an engine file, or wrong password */
    TWL_ENOTOPEN = 37,        /* table not open; dialog cancelled */
    TWL_EDUPKEY = 40,         /* duplicate key */
    TWL_EHELD = 43,           /* held by another station, hold time-out expired */
    TWL_EBADNAME = 45,        /* empty / invalid file name */
    TWL_EREBUILD = 46,        /* a key that is not deferred is incomplete: rebuild */
    TWL_EBADDEF = 47,         /* invalid declaration; stored definition differs */
    TWL_EISOPEN = 52,         /* already open */
    TWL_ENOCREATE = 54,       /* Create without the create attribute */
    TWL_EINTRANS = 56,        /* not allowed inside a transaction */
    TWL_EEXCLUSIVE = 63,      /* needs exclusive access */
    TWL_EBADSTREAM = 75,      /* malformed field descriptor stream; array key component */
    TWL_ENOFIELD = 76,        /* dynamic index component names no field */
    TWL_EBADTYPE = 79,        /* unknown or unsupported field type */
    TWL_EUNSUPPORTED = 80,    /* operation not supported */
    TWL_EDIALOG = 81,         /* other failure of the file dialog */
    TWL_ECHANGED = 89         /* Put of a watched record another station changed */
};

/* Fatal stop codes passed to TwlHost::fatal. */
enum {
    TWL_FATAL_INTERNAL = 1,   /* "Internal error : twlbt line N" */
    TWL_FATAL_DISKREAD = 330  /* "disk read failure" */
};

/* ---- host callbacks ------------------------------------------------------ */

/* What TwlHost::notify reports. */
enum {
    TWL_NOTE_ADDRESSED = 1,   /* Open, Share or Send is about to address the FileBlock */
    TWL_NOTE_OPENED = 2,      /* the table is open; arg = access mode */
    TWL_NOTE_CLOSED = 3,      /* the table was closed */
    TWL_NOTE_AFTER = 4,       /* after a state-changing operation; arg = operation code */
    TWL_NOTE_UNSHARED = 5,    /* the folder gives no region locks: the file is open for this
                                 station alone and cannot be shared safely; arg = access mode */
    TWL_NOTE_IN_USE = 6,      /* the folder gives no region locks and another station has the
                                 file open, as its lock file (the file's name + ".lck") says:
                                 the call failed with 32; arg = 0 */
    TWL_NOTE_UNFINISHED = 7   /* a change of this call was committed, but writing it into its
                                 place failed: it is kept (the call succeeded), and the file
                                 refuses every write (5) until all its tables are closed and
                                 it is opened again, which finishes the change; arg = operation */
};

/* The import file selection, filled in by the host's window (flags 0x01: use the
   system's file-open dialog at once; 0x02: show the owner row; 0x04: show options). */
typedef struct TwlImportDesc {
    char fileName[81];
    char ownerPassword[81];
    char options[256];
    const char* title;
    const char* filter;       /* alternatives separated by '|' */
    const char* defaultExt;
    uint8_t flags;
} TwlImportDesc;

/*
 * The host installs one table; members may be null, and a null member gets
 * the default behaviour of twl_default_host(). The table grows only at its
 * end; `size` is sizeof(TwlHost) as the host was compiled with it.
 */
typedef struct TwlHost {
    uint32_t size;
    void* ctx;

    /* A time count in hundredths of a second (monotonic enough for time-outs). */
    uint32_t (*timeCount)(void* ctx);
    /* Full path of `name` with `defaultExt` added when it has none. Returns 0,
       or an error code (45 for a name that cannot be resolved). */
    int (*fullPath)(void* ctx, const char* name, const char* defaultExt, char* out,
                    size_t outSize);
    /* Copy / move a whole file; 0 or an error code. */
    int (*copyFile)(void* ctx, const char* from, const char* to);
    int (*moveFile)(void* ctx, const char* from, const char* to);
    /* The filter of BuildFilteredIndex for the record now in fb->record:
       1 passes, 0 does not, negative: the expression is bad. */
    int (*evalFilter)(void* ctx, FileBlock* fb, const char* filter);
    /* Import windows: pick a file (0, or 37 when cancelled, 45, 8, 81) and pick one
       of the '|'-separated items (0 and the choice in out, or 37 when cancelled). */
    int (*importPickFile)(void* ctx, TwlImportDesc* desc);
    int (*importPickItem)(void* ctx, const char* title, const char* prompt,
                          const char* items, char* out, size_t outSize);
    /* The error of the last call (0 success) and the FileBlock it concerns. */
    void (*setError)(void* ctx, int code, FileBlock* fb);
    /* Notifications, TWL_NOTE_*. */
    void (*notify)(void* ctx, int what, FileBlock* fb, int arg);
    /* Any 32-bit number to start the search for an unused transaction id. */
    uint32_t (*transactionSeed)(void* ctx);
    /* Stop: an internal inconsistency or a disk read failure. Must not return
       (the program ends; in tests it throws). */
    void (*fatal)(void* ctx, int code, const char* text);
    /* Collating tables (256 bytes each) of ANSI and OEM text, and the
       upper-casing tables of each set. They decide stored key bytes: every
       host passes twl_default_tables() (engine/FORMAT.md). */
    const uint8_t* collateAnsi;
    const uint8_t* collateOem;
    const uint8_t* upperAnsi;
    const uint8_t* upperOem;
    /* Character-set conversion tables, ANSI (Windows-1252) <-> OEM (code page 437). */
    const uint8_t* ansiToOem;
    const uint8_t* oemToAnsi;
    /* Folder that a drive letter ('A'..'Z') of a DOS-style name maps to, or null
       for the default (the folder of the file being addressed). */
    const char* (*driveFolder)(void* ctx, char letter);
} TwlHost;

typedef struct TwlTables {
    const uint8_t* collateAnsi;
    const uint8_t* collateOem;
    const uint8_t* upperAnsi;
    const uint8_t* upperOem;
    const uint8_t* ansiToOem;
    const uint8_t* oemToAnsi;
} TwlTables;

/* The one set of collating, upper-casing and conversion tables (part of the format). */
TWL_EXPORT const TwlTables* twl_default_tables(void);

/* The default host: no windows, errors kept in twl_last_error(), fatal prints the
   text to stderr and exits with status 70. */
TWL_EXPORT const TwlHost* twl_default_host(void);

/* Install the host table (copied). Null restores the default host. */
TWL_EXPORT void twl_set_host(const TwlHost* host);

/* With the default host: the last error code and, for error files, its FileBlock. */
TWL_EXPORT int twl_last_error(void);

/* ---- the entry ----------------------------------------------------------- */

/*
 * One call per operation: `args` holds the operation's arguments in call order
 * (see EngineOp); it may be null for operations without arguments. Returns the
 * operation's result (0 when it has none). For operations with a text result
 * (FileName, Send, FilePosition, KeyPosition, ReadBlobSlice, GetBlobProperty)
 * `textOut`, when not null, receives a pointer into an engine buffer that stays
 * valid until the next call of TARNWELL. Failure is reported through
 * TwlHost::setError, never as the return value (IsAtStart / IsAtEnd return 1
 * when they fail).
 */
TWL_EXPORT int32_t TARNWELL(uint16_t op, FileBlock* fb, const TwlArg* args, TwlText* textOut);

/* The registration record, byte for byte (234 bytes). */
#define TWL_DRVREG_SIZE 234
TWL_EXPORT extern const uint8_t TWL_DRVREG[TWL_DRVREG_SIZE];

#ifdef __cplusplus
}
#endif

#endif /* TWL_TARNWELL_H */
