/*
 * Declares low() so that side() can call it without its body.
 */
#pragma once
int low();
