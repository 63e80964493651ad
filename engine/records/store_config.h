// Which file layer binds records/store.h: 1 the engine file (engine/file and
// keys/btree), 0 the in-memory stand-in (process-local, for early tests).
#pragma once
#define TWL_STORE_KV 1
