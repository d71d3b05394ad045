//! The one item of the zelk framework that `#[derive(FromRef)]` implements.

/// Extractors.
pub mod extract {
    /// A part of the application state, taken from the whole.
    pub trait FromRef<T> {
        /// The part of `input`.
        fn from_ref(input: &T) -> Self;
    }
}
