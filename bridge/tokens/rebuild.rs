//! The core's output back into a host stream, in one pass.
//!
//! A leaf record is a copy of an input leaf, which is the host's own tree
//! cloned: that keeps what only the host knows about it (its hygiene, a
//! `$crate` no host constructor makes) and costs no re-lexing of literals;
//! or an identifier or punctuation of the name table, made once before the
//! stream and cloned at the record's span; or a literal, made from its text.
//!
//! The records are the core's own, well formed by construction (its tests
//! and fuzz targets hold every output to the rules of src/lib/c_abi.h), so
//! the trees are made without checks of our own: this code runs unoptimised
//! in most users' builds. A record that broke the rules would make an index
//! or a host constructor panic, which the caller catches and reports as an
//! internal error; record indices only move forward, so none can make the
//! loops run on.
//!
//! Each group's trees go to the host as they are made, from an iterator over
//! the group's records, with no vector in between. The iterator of a group
//! makes its inner groups the same way, nested, down to `NESTED`; deeper
//! groups are built with an explicit stack, so no output can exhaust ours.

use std::str::FromStr;

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

use super::flat::Flat;
use super::records::{delimiter, zelk_token, KIND_GROUP, KIND_IDENT, KIND_INPUT, KIND_PUNCT};
use crate::abi;

/// How many groups deep the iterators nest before the explicit stack takes
/// over.
const NESTED: u32 = 32;

/// What the records of one output share.
/// (Slices rather than vectors: indexing a slice is no call where this code
/// is not optimised.)
struct Output<'a> {
    tokens: &'a [zelk_token],
    text: &'a str,
    spans: &'a [Span],
    input_trees: &'a [TokenTree],
    /// The identifiers by number, each made once.
    idents: &'a [Ident],
    /// The punctuation by number, each made once.
    puncts: &'a [Punct],
    /// The first literal the host refused.
    error: Option<String>,
}

pub fn rebuild(records: &abi::Output, input: &Flat) -> Result<TokenStream, String> {
    let text =
        std::str::from_utf8(records.text()).map_err(|_| "token text is not UTF-8".to_owned())?;
    let (ident_names, punct_names) = records.names();
    let span = Span::call_site();
    let mut idents = Vec::with_capacity(ident_names.len());
    for name in ident_names {
        let start = name.text_offset as usize;
        let word = &text[start..start + name.text_length as usize];
        idents.push(if name.raw == 0 {
            Ident::new(word, span)
        } else {
            Ident::new_raw(word, span)
        });
    }
    let mut puncts = Vec::with_capacity(punct_names.len());
    for name in punct_names {
        let spacing = if name.spacing == 0 {
            Spacing::Alone
        } else {
            Spacing::Joint
        };
        puncts.push(Punct::new(
            text.as_bytes()[name.text_offset as usize] as char,
            spacing,
        ));
    }
    let tokens = records.tokens();
    let mut output = Output {
        tokens,
        text,
        spans: &input.spans,
        input_trees: &input.trees,
        idents: &idents,
        puncts: &puncts,
        error: None,
    };
    let stream: TokenStream = Trees {
        output: &mut output,
        at: 0,
        end: tokens.len(),
        left: records.top_level(),
        depth: 0,
    }
    .collect();
    match output.error {
        Some(error) => Err(error),
        None => Ok(stream),
    }
}

/// The trees of the records `at..end` (whole trees), made one by one;
/// `left` of them (the core's count, which sizes the host's stream).
struct Trees<'o, 'a> {
    output: &'o mut Output<'a>,
    at: usize,
    end: usize,
    left: usize,
    depth: u32,
}

impl Trees<'_, '_> {
    /// The tree at `at`, which is before `end`.
    #[inline(always)]
    fn make(&mut self) -> TokenTree {
        let token = &self.output.tokens[self.at];
        self.at += 1;
        tree(self.output, token, &mut self.at, self.depth)
    }
}

/// The tree of `token`, the record before `at`; a group's records are
/// taken too, moving `at` past them. (Inlined into the loops that call it,
/// which unoptimised builds do only when told.)
#[inline(always)]
fn tree(output: &mut Output, token: &zelk_token, at: &mut usize, depth: u32) -> TokenTree {
    match token.kind {
        KIND_PUNCT => {
            let mut punct = output.puncts[token.close_span as usize].clone();
            punct.set_span(output.spans[token.span as usize]);
            TokenTree::Punct(punct)
        }
        KIND_IDENT => {
            let mut ident = output.idents[token.close_span as usize].clone();
            ident.set_span(output.spans[token.span as usize]);
            TokenTree::Ident(ident)
        }
        KIND_INPUT => output.input_trees[token.text_offset as usize].clone(),
        KIND_GROUP => {
            // Never backwards, so that no record can make this loop.
            let first = *at;
            if (token.end as usize) > first {
                *at = token.end as usize;
            }
            group(output, token, first, *at, depth + 1)
        }
        _ => literal(output, token),
    }
}

impl Iterator for Trees<'_, '_> {
    type Item = TokenTree;

    fn next(&mut self) -> Option<TokenTree> {
        if self.at < self.end {
            self.left = self.left.saturating_sub(1);
            Some(self.make())
        } else {
            None
        }
    }

    fn size_hint(&self) -> (usize, Option<usize>) {
        (self.left, Some(self.left))
    }

    // The host's collector folds; a loop of our own saves the `Option` of
    // each `next` where this code is not optimised, and keeps the position
    // in a local.
    fn fold<B, F: FnMut(B, TokenTree) -> B>(self, init: B, mut f: F) -> B {
        let output = self.output;
        let tokens = output.tokens;
        let end = self.end;
        let mut at = self.at;
        let mut acc = init;
        while at < end {
            let token = &tokens[at];
            at += 1;
            let tree = tree(output, token, &mut at, self.depth);
            acc = f(acc, tree);
        }
        acc
    }
}

/// The group of `token`, whose contents are the records `first..end`.
fn group(
    output: &mut Output,
    token: &zelk_token,
    first: usize,
    end: usize,
    depth: u32,
) -> TokenTree {
    let stream: TokenStream = if depth < NESTED {
        Trees {
            output,
            at: first,
            end,
            left: token.close_span as usize,
            depth,
        }
        .collect()
    } else {
        deep_stream(output, first, end)
    };
    let mut group = Group::new(delimiter(token.delim), stream);
    group.set_span(output.spans[token.span as usize]);
    TokenTree::Group(group)
}

/// The tree of a literal record.
fn literal(output: &mut Output, token: &zelk_token) -> TokenTree {
    let start = token.text_offset as usize;
    let text = &output.text[start..start + token.text_length as usize];
    let mut literal = match Literal::from_str(text) {
        Ok(literal) => literal,
        Err(_) => {
            if output.error.is_none() {
                output.error = Some(format!("bad literal `{text}`"));
            }
            Literal::u8_unsuffixed(0)
        }
    };
    literal.set_span(output.spans[token.span as usize]);
    TokenTree::Literal(literal)
}

/// A group being rebuilt on the explicit stack: where its trees start, its
/// end record, delimiter and span.
struct Open {
    first: usize,
    end: usize,
    delim: Delimiter,
    span: Span,
}

/// The stream of the records `first..end`, built with a stack of open groups
/// and one vector of trees, innermost group's last, for output nested deeper
/// than the iterators go.
fn deep_stream(output: &mut Output, first: usize, end: usize) -> TokenStream {
    let tokens = output.tokens;
    let spans = output.spans;
    // Makes the leaves, one record at a time.
    let mut leaves = Trees {
        output,
        at: first,
        end,
        left: 0,
        depth: NESTED,
    };
    let mut trees: Vec<TokenTree> = Vec::new();
    let mut open: Vec<Open> = Vec::new();
    let mut close_at = end;
    let mut index = first;
    while index < end {
        let token = &tokens[index];
        index += 1;
        if token.kind == KIND_GROUP {
            open.push(Open {
                first: trees.len(),
                end: close_at,
                delim: delimiter(token.delim),
                span: spans[token.span as usize],
            });
            close_at = token.end as usize;
        } else {
            leaves.at = index - 1;
            trees.push(leaves.make());
        }
        while index == close_at {
            let Some(group) = open.pop() else { break };
            close_at = group.end;
            let stream: TokenStream = trees.drain(group.first..).collect();
            let mut made = Group::new(group.delim, stream);
            made.set_span(group.span);
            trees.push(TokenTree::Group(made));
        }
    }
    trees.into_iter().collect()
}
