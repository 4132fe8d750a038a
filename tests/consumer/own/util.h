#ifndef CONSUMER_UTIL_H
#define CONSUMER_UTIL_H

/*
 * The consumer's own util.h, found as <util.h> through its own include
 * folder. An include path that named Qovarn's header folder itself would
 * put Qovarn's util.h in its place; and Qovarn's headers, which include
 * their util.h by plain name, must still find theirs and not this one.
 */

#define CONSUMER_OWN_UTIL 1

#endif /* CONSUMER_UTIL_H */
