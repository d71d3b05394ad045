//! The core's output back into a host stream, in one pass, checking every
//! record first: a bad record becomes an error, never a panic in the host's
//! constructors.
//!
//! A record is either a new token or a copy of an input leaf, which is the
//! host's own tree cloned: that keeps what only the host knows about it (its
//! hygiene, a `$crate` no host constructor makes) and costs no re-lexing of
//! literals.

use std::str::FromStr;

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

use super::flat::Flat;
use super::records::{
    delimiter, zelk_token, KIND_GROUP, KIND_IDENT, KIND_INPUT, KIND_LITERAL, KIND_PUNCT,
};

/// A group being rebuilt and its trees so far.
struct Open {
    delim: Delimiter,
    span: Span,
    end: usize,
    trees: Vec<TokenTree>,
}

pub fn rebuild(tokens: &[zelk_token], text: &[u8], input: &Flat) -> Result<TokenStream, String> {
    // One UTF-8 check of the whole arena, text sliced only where a record
    // needs it, and the innermost open group in a local.
    let text = std::str::from_utf8(text).map_err(|_| "token text is not UTF-8".to_owned())?;
    let bytes = text.as_bytes();
    let spans = &input.spans[..];
    let count = tokens.len();
    let mut made = Made::new();
    let mut index = 0;
    let mut parents: Vec<Open> = Vec::new();
    // A group's records (nested ones too) bound its trees, so the trees
    // never move as they are pushed.
    let mut open = Open {
        delim: Delimiter::None,
        span: Span::call_site(),
        end: count,
        trees: Vec::with_capacity(count),
    };
    while index < count {
        let token = &tokens[index];
        index += 1;
        let handle = token.span as usize;
        if handle >= spans.len() {
            return Err(format!("span handle {handle} out of range"));
        }
        if token.kind != KIND_GROUP && token.end as usize != index {
            return Err(format!("bad end at token {}", index - 1));
        }
        match token.kind {
            KIND_INPUT => match input.trees.get(token.text_offset as usize) {
                Some(
                    tree @ (TokenTree::Ident(_) | TokenTree::Punct(_) | TokenTree::Literal(_)),
                ) => open.trees.push(tree.clone()),
                _ => return Err(format!("input tree {} cannot be copied", token.text_offset)),
            },
            KIND_IDENT => {
                let name = token_text(text, token, index - 1)?;
                let ident = made.ident(name, token.raw != 0, spans[handle])?;
                open.trees.push(TokenTree::Ident(ident));
            }
            KIND_PUNCT => {
                let at = token.text_offset as usize;
                if token.text_length != 1 || at >= bytes.len() || !is_punct_byte(bytes[at]) {
                    return Err(format!("bad punctuation at token {}", index - 1));
                }
                let spacing = match token.spacing {
                    0 => Spacing::Alone,
                    1 => Spacing::Joint,
                    other => return Err(format!("bad spacing {other}")),
                };
                let mut punct = Punct::new(bytes[at] as char, spacing);
                punct.set_span(spans[handle]);
                open.trees.push(TokenTree::Punct(punct));
            }
            KIND_LITERAL => {
                let source = token_text(text, token, index - 1)?;
                let Ok(mut literal) = Literal::from_str(source) else {
                    return Err(format!("bad literal `{source}`"));
                };
                literal.set_span(spans[handle]);
                open.trees.push(TokenTree::Literal(literal));
            }
            KIND_GROUP => {
                let end = token.end as usize;
                if end < index || end > open.end {
                    return Err(format!(
                        "group end {end} out of place at token {}",
                        index - 1
                    ));
                }
                let Some(delim) = delimiter(token.delim) else {
                    return Err(format!("bad delimiter {}", token.delim));
                };
                let inner = Open {
                    delim,
                    span: spans[handle],
                    end,
                    trees: Vec::with_capacity(end - index),
                };
                parents.push(std::mem::replace(&mut open, inner));
            }
            other => return Err(format!("bad token kind {other}")),
        }
        while open.end == index {
            let Some(parent) = parents.pop() else { break };
            let done = std::mem::replace(&mut open, parent);
            let mut group = Group::new(done.delim, done.trees.into_iter().collect());
            group.set_span(done.span);
            open.trees.push(TokenTree::Group(group));
        }
    }
    if !parents.is_empty() {
        return Err("unclosed group".to_owned());
    }
    Ok(open.trees.into_iter().collect())
}

/// The identifiers made so far in one output, by a few of their bytes (one
/// per slot, the last made): a derive writes the same few names over and
/// over, and the host clones an identifier with a new span for far less
/// than it makes one.
struct Made<'a> {
    slots: Vec<Option<(&'a str, bool, Ident)>>,
}

impl<'a> Made<'a> {
    const SLOTS: usize = 64;

    fn new() -> Made<'a> {
        Made {
            slots: (0..Self::SLOTS).map(|_| None).collect(),
        }
    }

    fn ident(&mut self, name: &'a str, raw: bool, span: Span) -> Result<Ident, String> {
        let bytes = name.as_bytes();
        let (first, last) = match bytes {
            [] => (0, 0),
            [first, .., last] => (*first as usize, *last as usize),
            [only] => (*only as usize, *only as usize),
        };
        let slot = &mut self.slots[(bytes.len() * 7 + first * 3 + last) % Self::SLOTS];
        if let Some((text, was_raw, ident)) = slot {
            if *text == name && *was_raw == raw {
                let mut ident = ident.clone();
                ident.set_span(span);
                return Ok(ident);
            }
        }
        let ident = make_ident(name, raw, span)?;
        *slot = Some((name, raw, ident.clone()));
        Ok(ident)
    }
}

/// The text of record `at`, checked against the arena.
fn token_text<'a>(text: &'a str, token: &zelk_token, at: usize) -> Result<&'a str, String> {
    let start = token.text_offset as usize;
    let end = start.saturating_add(token.text_length as usize);
    text.get(start..end)
        .ok_or_else(|| format!("token text out of range at token {at}"))
}

/// The characters `Punct::new` accepts.
fn is_punct_byte(b: u8) -> bool {
    matches!(
        b,
        b'=' | b'<'
            | b'>'
            | b'!'
            | b'~'
            | b'+'
            | b'-'
            | b'*'
            | b'/'
            | b'%'
            | b'^'
            | b'&'
            | b'|'
            | b'@'
            | b'.'
            | b','
            | b';'
            | b':'
            | b'#'
            | b'$'
            | b'?'
            | b'\''
    )
}

/// Per ASCII byte: 1 if an identifier may start with it, 2 if it may go on
/// with it.
static IDENT_BYTES: [u8; 256] = {
    let mut table = [0; 256];
    let mut b = 0;
    while b < 128 {
        let c = b as u8;
        let letter = c.is_ascii_alphabetic() || c == b'_';
        table[b] = if letter {
            3
        } else if c.is_ascii_digit() {
            2
        } else {
            0
        };
        b += 1;
    }
    table
};

/// `Ident::new` panics on text that is not an identifier, so check first.
/// (`$crate` is never made here: it reaches the output only as a copy of the
/// input's own.)
fn make_ident(name: &str, raw: bool, span: Span) -> Result<Ident, String> {
    let bad = || format!("bad identifier `{}{name}`", if raw { "r#" } else { "" });
    if raw && matches!(name, "_" | "crate" | "self" | "super" | "Self") {
        return Err(bad());
    }
    let bytes = name.as_bytes();
    let mut all = 2;
    for &b in bytes.iter().skip(1) {
        all &= IDENT_BYTES[b as usize];
    }
    let first = bytes.first().map_or(0, |&b| IDENT_BYTES[b as usize]);
    if first & 1 != 0 && all != 0 {
        return Ok(if raw {
            Ident::new_raw(name, span)
        } else {
            Ident::new(name, span)
        });
    }
    if name.is_ascii() {
        return Err(bad());
    }
    // Non-ASCII: let the host's lexer judge, and keep what it made.
    let source = if raw {
        format!("r#{name}")
    } else {
        name.to_owned()
    };
    let mut trees = TokenStream::from_str(&source)
        .map_err(|_| bad())?
        .into_iter();
    match (trees.next(), trees.next()) {
        (Some(TokenTree::Ident(mut ident)), None) if ident.to_string() == source => {
            ident.set_span(span);
            Ok(ident)
        }
        _ => Err(bad()),
    }
}
