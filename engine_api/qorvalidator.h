/* The exported interface of the validation engine, qorvalidatorliteV35.so: 42 functions
 * that pass only 32-bit integers and NUL-terminated 8-bit texts (and, for QorSetPointer, one
 * pointer-sized value). The editor loads the library with dlopen and binds these names with
 * dlsym; the engine's own tests link the same functions statically.
 *
 * Handles name engine objects (configurations, jobs, results) by their slot in the engine's
 * handle table; -1 means none. Windows are the 32-bit ids of the platform's window table
 * (0 = none). A text returned by the engine belongs to it and stays valid only until the next
 * engine call or until its object changes, so a caller copies it at once.
 *
 * Every function may be called from any thread. The engine holds one process-wide recursive
 * lock for the whole of each call, so calls from several threads run one after the other (a
 * long run makes the others wait); a call made on the same thread while the engine is inside
 * another one (from a box's event loop) goes ahead. A returned text that an object holds
 * changes only when that object changes; a few texts made for the answer alone change with
 * the next call of any thread. A host whose threads share objects, or read such texts,
 * copies the texts under a lock of its own.
 *
 * Failures come back as small negative codes (texts as null); faults of the call itself also
 * show the engine's error box. Nothing is ever thrown out of these functions. When the
 * engine runs out of memory in an unforeseen place, integer functions answer
 * QOR_INTERNAL_FAILURE.
 */
#ifndef QOR_ENGINE_API_QORVALIDATOR_H
#define QOR_ENGINE_API_QORVALIDATOR_H

#include <stdint.h>

#if defined(__GNUC__)
#define QOR_API __attribute__((visibility("default")))
#else
#define QOR_API
#endif

/* The file name of the library in the install folder. */
#define QOR_ENGINE_LIBRARY_NAME "qorvalidatorliteV35.so"

/* Answered by an integer function that met an internal failure (memory exhausted). */
#define QOR_INTERNAL_FAILURE (-1000000000)

/* Answered by QorRunJob when the file a job reads its document from changed on disk while the
 * run read it (cut short, overwritten or grown): the lines would mix two versions of the
 * file, so the run gives no result. The engine's error box has said so first, naming the
 * file. */
#define QOR_RUN_FILE_CHANGED (-20)

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Handles ------------------------------------------------------------------------------ */

/* Flags: 1 a configuration (with 8 its options are read from the registry, with 8 and 0x10
 * also its default configuration file is loaded), else 2 a job, else 4 a result. The new
 * handle, or -2 (nothing made), -3 (not stored), -4 (options unreadable), -5 (file not
 * loaded). */
QOR_API int32_t QorGetNewHandle(int32_t flags);
/* Flag 1 frees every handle (0, or -4); otherwise frees one handle (or marks a locked one)
 * and answers it; a handle that names no object (a negative one, one freed already or never
 * given) is answered unchanged and changes nothing. */
QOR_API int32_t QorFreeHandle(int32_t handle, int32_t flags);
/* Flag 1 locks, 2 unlocks; the handle, or -1 for an unlock of an unlocked handle. */
QOR_API int32_t QorHandle(int32_t handle, int32_t flags);
/* The number of live handles; the argument is ignored. */
QOR_API int32_t QorGetNumberOfHandles(int32_t reserved);

/* ---- Flags -------------------------------------------------------------------------------- */

QOR_API int32_t QorGetFlag(int32_t handle, int32_t id, int32_t mask);
QOR_API int32_t QorGetFlag2(int32_t id, int32_t mask);
QOR_API int32_t QorSetFlag(int32_t handle, int32_t id, int32_t mask, int32_t on);
QOR_API int32_t QorSetFlag2(int32_t id, int32_t mask, int32_t on);

/* ---- Integers ----------------------------------------------------------------------------- */

/* The getters answer 0 with the value in *out, or a negative code (with -1 in *out). The EZ
 * forms answer the value itself, or the negative code. */
QOR_API int32_t QorGetInteger(int32_t handle, int32_t id, int32_t* out);
QOR_API int32_t QorGetIntegerEZ(int32_t handle, int32_t id);
QOR_API int32_t QorGetInteger2(int32_t handle, int32_t id, int32_t index, int32_t* out);
QOR_API int32_t QorGetInteger2EZ(int32_t handle, int32_t id, int32_t index);
QOR_API int32_t QorGetInteger3(int32_t id, int32_t* out);
QOR_API int32_t QorGetInteger3EZ(int32_t id);
QOR_API int32_t QorGetInteger4(int32_t handle, int32_t id, const char* name, int32_t* out);
QOR_API int32_t QorGetInteger4EZ(int32_t handle, int32_t id, const char* name);
QOR_API int32_t QorGetInteger5(int32_t handle, int32_t id, int32_t* out);
QOR_API int32_t QorGetInteger5EZ(int32_t handle, int32_t id);
QOR_API int32_t QorGetInteger6(int32_t handle, int32_t id, int32_t* out);
QOR_API int32_t QorGetInteger6EZ(int32_t handle, int32_t id);

QOR_API int32_t QorSetInteger(int32_t handle, int32_t id, int32_t value);
QOR_API int32_t QorSetInteger2(int32_t handle, int32_t id, int32_t index, int32_t value);
QOR_API int32_t QorSetInteger3(int32_t id, int32_t value);
QOR_API int32_t QorSetInteger6(int32_t handle, int32_t id, int32_t value);
QOR_API int32_t QorSetPointer(int32_t id, intptr_t pointer);

/* ---- Texts -------------------------------------------------------------------------------- */

QOR_API const char* QorGetString(int32_t handle, int32_t id);
QOR_API const char* QorGetString2(int32_t handle, int32_t id, int32_t index);
QOR_API const char* QorGetString3(int32_t id);
QOR_API const char* QorGetString4(int32_t handle, int32_t id, int32_t symbolIndex, int32_t valueIndex);
QOR_API const char* QorGetString5(int32_t handle, int32_t id);
QOR_API const char* QorGetString6(int32_t id, int32_t argument);

/* A null text is taken as the empty text. */
QOR_API int32_t QorSetString(int32_t handle, int32_t id, const char* text);
QOR_API int32_t QorSetString3(int32_t id, const char* text);
QOR_API int32_t QorSetString7(int32_t handle, int32_t id, const char* text);

/* ---- Configurations ----------------------------------------------------------------------- */

QOR_API int32_t QorHTMLConfiguration(int32_t window, int32_t handle, int32_t flags);
QOR_API int32_t QorReadFromRegistry(int32_t handle, int32_t reserved);
QOR_API int32_t QorWriteToRegistry(int32_t window, int32_t handle, int32_t flags);
QOR_API int32_t QorOpenValidatorOptions(int32_t window, int32_t handle, int32_t flags);
/* There is no configuration editor: always -3. */
QOR_API int32_t QorOpenConfigurationEditor(int32_t window, int32_t handle, int32_t flags);

/* ---- Jobs --------------------------------------------------------------------------------- */

/* The new result handle, or a negative code (QOR_RUN_FILE_CHANGED among them). */
QOR_API int32_t QorRunJob(int32_t window, int32_t configuration, int32_t job, int32_t reserved);

/* ---- Spelling (not offered by this engine: always -6) -------------------------------------- */

QOR_API int32_t QorSpellCheck(int32_t argument);
QOR_API int32_t QorSpellCheck2(int32_t argument1, int32_t argument2, int32_t argument3);

#ifdef __cplusplus
}
#endif

/* The 42 exports in the order of the editor's binding table, each with its number of 32-bit
 * arguments: QOR_FOR_EACH_EXPORT(X) expands X(name, arguments) 42 times. */
#define QOR_FOR_EACH_EXPORT(X)                                                                               \
    X(QorFreeHandle, 2)                                                                                      \
    X(QorHandle, 2) X(QorGetFlag, 3) X(QorGetFlag2, 2) X(QorGetInteger, 3) X(QorGetIntegerEZ, 2)             \
        X(QorGetInteger2, 4) X(QorGetInteger2EZ, 3) X(QorGetInteger3, 2) X(QorGetInteger3EZ, 1)              \
            X(QorGetInteger4, 4) X(QorGetInteger4EZ, 3) X(QorGetInteger5, 3) X(QorGetInteger5EZ, 2)          \
                X(QorGetInteger6, 3) X(QorGetInteger6EZ, 2) X(QorGetNewHandle, 1)                            \
                    X(QorGetNumberOfHandles, 1) X(QorGetString, 2) X(QorGetString2, 3) X(QorGetString3, 1)   \
                        X(QorGetString4, 4) X(QorGetString5, 2) X(QorGetString6, 2)                          \
                            X(QorHTMLConfiguration, 3) X(QorOpenConfigurationEditor, 3)                      \
                                X(QorOpenValidatorOptions, 3) X(QorReadFromRegistry, 2) X(QorRunJob, 4)      \
                                    X(QorSetFlag, 4) X(QorSetFlag2, 3) X(QorSetInteger, 3)                   \
                                        X(QorSetInteger2, 4) X(QorSetInteger3, 2) X(QorSetInteger6, 3)       \
                                            X(QorSetPointer, 2) X(QorSetString, 3) X(QorSetString3, 2)       \
                                                X(QorSetString7, 3) X(QorSpellCheck, 1) X(QorSpellCheck2, 3) \
                                                    X(QorWriteToRegistry, 3)

#endif /* QOR_ENGINE_API_QORVALIDATOR_H */
